// The style sheet and the script of the report page, inline in every page.
#pragma once

namespace dt::exp {

// The selectors are shared with report_script, so a class or id changed here must change there
// too: the script toggles sel for the selected group and found for search hits, and looks up #tip
// by its id. #tip is position:fixed because its left and top are set from the mouse's window
// coordinates, and white-space:pre keeps the \n between the lines of its text. Its z-index 5 puts
// it above the sticky header's 3. #over ignores the pointer and sits at 0,0 of its positioned
// ancestor, so a selection drawn on it must use the heat map's own coordinates. The text must not
// contain the raw string's closing delimiter.
inline constexpr const char *report_style = R"CSS(
body{font:14px/1.4 system-ui,sans-serif;margin:0 1.5em 3em;color:#222;background:#fff}
h1{font-size:1.4em;margin:.6em 0 .2em}h2{font-size:1.15em;border-bottom:1px solid #ccc;margin-top:1.4em}
header{position:sticky;top:0;background:#fff;z-index:3;border-bottom:1px solid #ddd;padding-bottom:.2em}
table{border-collapse:collapse}td,th{padding:1px 6px;border:1px solid #ddd;text-align:left;vertical-align:top}
.kv th{background:#f4f4f4;font-weight:normal}
.two{display:flex;gap:2em;flex-wrap:wrap}.two>div{flex:1;min-width:320px;max-height:36em;overflow:auto}
details{margin-left:1em}summary{cursor:pointer}summary.sel,li.sel{background:#ffe58a}
ul{margin:.1em 0 .2em;padding-left:1.4em}.mem{columns:14em}li.found{outline:2px solid #1565c0;background:#d6e8ff}
.og{color:#666;font-style:italic}.ind{color:#333}.thr{margin-left:1.4em;color:#555}
.scroll{overflow:auto;max-width:100%}#heatbox{position:relative;max-height:640px}
#over{position:absolute;left:0;top:0;pointer-events:none}
#tip{position:fixed;background:#fffde8;border:1px solid #999;padding:3px 6px;font-size:12px;pointer-events:none;z-index:5;white-space:pre}
#legend span{display:inline-block;margin-right:1em}#legend i{display:inline-block;width:1em;height:1em;border:1px solid #999;vertical-align:middle;margin-right:.3em}
table.sort th{cursor:pointer;background:#f4f4f4;position:sticky;top:0}td.d{font-weight:bold}
#synoptic td.sel,#synoptic th.sel,#synoptic tr.sel td,#diagnostic tr.sel td{background:#ffe58a}
#syn .scroll,#diag .scroll{max-height:36em}
)CSS";

// Runs at once, so the elements it looks up must already be parsed. A group g has children 2g and
// 2g+1: code(6) gives '*10', and within(13,3) halves 13 to 6, then 3, so 13 lies inside 3. A level
// is one character, 0-9 then a-z; z (35) is looked up in D.big for the real value. When D.agg is
// set, 1500 samples give bx=3 and 500 columns; a block takes the mean level of its occupied cells,
// fainter the fewer there are. ab() searches by halves, so each D.ab row must hold column,value
// pairs in ascending column order. A column's first click sorts descending.
inline constexpr const char *report_script = R"JS(
(function(){
'use strict';
var D=JSON.parse(document.getElementById('data').textContent);
var S=D.s,P=D.p,ns=S.num.length,np=P.num.length,ncut=D.cuts.length;
function code(g){if(g<=0)return '';var t='';while(g>1){t=(g%2?'1':'0')+t;g=Math.floor(g/2);}return '*'+t;}
function within(a,b){while(a>b)a=Math.floor(a/2);return a===b;}
var PAL=['#ffffff','#fff3b0','#fdd37a','#f9a94b','#ef7b35','#d9502b','#b02f3e','#82205a','#52206c','#2b1650'];
function colour(v){if(v<=0)return PAL[0];if(v>ncut)return '#000000';return PAL[Math.max(1,Math.round(v*9/ncut))];}
function rgb(c){return [parseInt(c.substr(1,2),16),parseInt(c.substr(3,2),16),parseInt(c.substr(5,2),16)];}
var legend=document.getElementById('legend'),lh='';
for(var k=0;k<=ncut;k++)lh+='<span><i style="background:'+colour(k)+'"></i>'+(k===0?'level 0: absent':'level '+k+': at least '+D.cuts[k-1])+'</span>';
lh+='<span><i style="background:#000"></i>beyond level '+ncut+': repeated in a sample</span>';
legend.innerHTML=lh;
var big={};D.big.forEach(function(b){big[b[0]+','+b[1]]=b[2];});
function level(q,c){var ch=D.rows[q].charCodeAt(c);var v=ch<58?ch-48:ch-87;if(v===35&&big[q+','+c]!==undefined)return big[q+','+c];return v;}
// The heat map.
var agg=D.agg,bx=agg?Math.ceil(ns/600):1,by=agg?Math.ceil(np/400):1;
var nc=Math.ceil(ns/bx),nr=Math.ceil(np/by);
var cw=nc<=60?14:nc<=200?7:nc<=1200?3:nc<=4000?2:1, chh=nr<=60?14:nr<=200?6:3;
var names=cw>=7&&chh>=7;
var ML=names?150:60,MT=names?130:60;
var W=ML+nc*cw+8,H=MT+nr*chh+8;
var cv=document.getElementById('heat'),ov=document.getElementById('over');
cv.width=ov.width=W;cv.height=ov.height=H;
var cx=cv.getContext('2d');
cx.fillStyle='#fff';cx.fillRect(0,0,W,H);
if(nr===0||nc===0){cv.width=cv.height=ov.width=ov.height=1;document.getElementById('heatnote').textContent='The two-way table holds no species.';}
else{
var img=cx.createImageData(nc*cw,nr*chh),px=img.data,RGB=[];
for(k=0;k<=ncut;k++)RGB.push(rgb(colour(k)));
var BLACK=[0,0,0];
function put(x0,y0,c,a){var col=c,i,j;for(j=0;j<chh;j++){i=((y0*chh+j)*nc*cw+x0*cw)*4;for(var x=0;x<cw;x++,i+=4){px[i]=Math.round(255-(255-col[0])*a);px[i+1]=Math.round(255-(255-col[1])*a);px[i+2]=Math.round(255-(255-col[2])*a);px[i+3]=255;}}}
for(var br=0;br<nr;br++)for(var bc=0;bc<nc;bc++){
 if(!agg){var v=level(br,bc);put(bc,br,v>ncut?BLACK:RGB[v],1);continue;}
 var sum=0,occ=0,cells=0;
 for(var q=br*by;q<Math.min(np,(br+1)*by);q++)for(var c=bc*bx;c<Math.min(ns,(bc+1)*bx);c++){var w=level(q,c);cells++;if(w>0){occ++;sum+=w;}}
 if(occ===0)put(bc,br,RGB[0],1);else{var m=Math.round(sum/occ);put(bc,br,m>ncut?BLACK:RGB[m],0.25+0.75*occ/cells);}
}
cx.putImageData(img,ML,MT);
// Group boundaries and codes along both edges.
function runs(g,n,step){var out=[],s=0;for(var i=1;i<=n;i++)if(i===n||g[i*step<g.length?i*step:g.length-1]!==g[s*step]){out.push([s,i,g[s*step]]);s=i;}return out;}
var scol=runs(S.g,nc,bx),prow=runs(P.g,nr,by);
cx.strokeStyle='#1b3a6b';cx.lineWidth=1;cx.fillStyle='#1b3a6b';cx.font='10px sans-serif';
var CT=names?MT-62:MT-4;   // the sample codes' band ends here, above the names
scol.forEach(function(r){var x=ML+r[0]*cw+0.5;cx.beginPath();cx.moveTo(x,CT-50);cx.lineTo(x,MT+nr*chh);cx.stroke();
 cx.save();cx.translate(ML+r[0]*cw+10,CT);cx.rotate(-Math.PI/2);cx.fillText(code(r[2]),0,0);cx.restore();});
var lastY=-99;
prow.forEach(function(r){var y=MT+r[0]*chh+0.5;cx.beginPath();cx.moveTo(2,y);cx.lineTo(ML+nc*cw,y);cx.stroke();
 if(MT+r[0]*chh+10-lastY>=10){cx.fillText(code(r[2]),2,MT+r[0]*chh+10);lastY=MT+r[0]*chh+10;}});
cx.strokeRect(ML+0.5,MT+0.5,nc*cw,nr*chh);
if(names){cx.fillStyle='#333';cx.font='10px monospace';
 for(var i2=0;i2<nc;i2++){cx.save();cx.translate(ML+i2*cw+cw-3,MT-4);cx.rotate(-Math.PI/2);cx.fillText(S.name[i2],0,0);cx.restore();}
 cx.textAlign='right';for(var j2=0;j2<nr;j2++)cx.fillText(P.name[j2],ML-4,MT+j2*chh+chh-3);cx.textAlign='left';}
}
// The hover.
var tip=document.getElementById('tip');
function ab(q,c){var a=D.ab[q],lo=0,hi=a.length/2-1;while(lo<=hi){var m=(lo+hi)>>1,v=a[2*m];if(v===c)return a[2*m+1];if(v<c)lo=m+1;else hi=m-1;}return '';}
function nm(X,i){return X.name[i]+(X.orig[i]?' ('+X.orig[i]+')':'');}
ov.parentNode.addEventListener('mousemove',function(e){if(nr===0||nc===0)return;var b=cv.getBoundingClientRect();var x=e.clientX-b.left,y=e.clientY-b.top;
 var c=Math.floor((x-ML)/cw),q=Math.floor((y-MT)/chh);
 if(c<0||q<0||c>=nc||q>=nr){tip.hidden=true;return;}
 var t;
 if(agg){t='samples '+(c*bx+1)+' to '+Math.min(ns,(c+1)*bx)+' of the order\nspecies rows '+(q*by+1)+' to '+Math.min(np,(q+1)*by);}
 else{var a=ab(q,c);t='sample '+S.num[c]+' '+nm(S,c)+', group '+code(S.g[c])+'\nspecies '+P.num[q]+' '+nm(P,q)+', group '+code(P.g[q])+'\nlevel '+level(q,c)+(a?', abundance '+a:', absent');}
 tip.textContent=t;tip.hidden=false;tip.style.left=(e.clientX+14)+'px';tip.style.top=(e.clientY+14)+'px';});
ov.parentNode.addEventListener('mouseleave',function(){tip.hidden=true;});
// The selection of a group, everywhere.
var sel=null,oc=ov.getContext('2d'),PG={};
P.num.forEach(function(n,i){PG[n]=P.g[i];});
function span(X,n,step,side,g){var a=-1,b=-1;for(var i=0;i<n;i++){if(within(X.g[Math.min(i*step,X.g.length-1)],g)){if(a<0)a=i;b=i;}}return a<0?null:[a,b+1];}
function select(side,g){
 sel={side:side,g:g};
 document.querySelectorAll('.sel').forEach(function(e){e.classList.remove('sel');});
 document.querySelectorAll('summary.gs[data-side="'+side+'"]').forEach(function(e){if(+e.dataset.g===g)e.classList.add('sel');});
 document.querySelectorAll('li.it[data-side="'+side+'"]').forEach(function(e){if(within(+e.dataset.g,g))e.classList.add('sel');});
 if(side==='s'){
  document.querySelectorAll('#synoptic [data-g]').forEach(function(e){var c=+e.dataset.g;if(within(c,g)||within(g,c))e.classList.add('sel');});
  document.querySelectorAll('#diagnostic tbody tr').forEach(function(e){var c=+e.dataset.g;if(within(c,g)||within(g,c))e.classList.add('sel');});
 }
 else{
  document.querySelectorAll('#synoptic tbody tr').forEach(function(e){var c=PG[e.dataset.sp];if(c!==undefined&&within(c,g))e.classList.add('sel');});
  document.querySelectorAll('#diagnostic tbody tr').forEach(function(e){var c=PG[e.cells[2].textContent];if(c!==undefined&&within(c,g))e.classList.add('sel');});
 }
 oc.clearRect(0,0,W,H);
 var r=side==='s'?span(S,nc,bx,side,g):span(P,nr,by,side,g);
 if(r){oc.fillStyle='rgba(255,200,0,0.28)';oc.strokeStyle='#e08e00';oc.lineWidth=2;
  if(side==='s'){oc.fillRect(ML+r[0]*cw,MT,(r[1]-r[0])*cw,nr*chh);oc.strokeRect(ML+r[0]*cw,MT,(r[1]-r[0])*cw,nr*chh);}
  else{oc.fillRect(ML,MT+r[0]*chh,nc*cw,(r[1]-r[0])*chh);oc.strokeRect(ML,MT+r[0]*chh,nc*cw,(r[1]-r[0])*chh);}}
 document.getElementById('selected').textContent='selected: '+(side==='s'?'sample':'species')+' group '+code(g);
}
document.getElementById('trees').addEventListener('click',function(e){var t=e.target.closest('summary.gs,li.it');if(!t)return;select(t.dataset.side,+t.dataset.g);});
// Sorting the tables by a column.
document.querySelectorAll('table.sort').forEach(function(tb){var dir={};
 tb.querySelectorAll('thead th').forEach(function(th,ci){th.addEventListener('click',function(){
  var body=tb.tBodies[0],rows=Array.prototype.slice.call(body.rows),d=dir[ci]=-(dir[ci]||1),numeric=th.dataset.t==='n';
  rows.forEach(function(r,i){r._i=i;});
  rows.sort(function(a,b){var x=a.cells[ci].textContent,y=b.cells[ci].textContent,c;
   if(numeric){x=parseFloat(x);y=parseFloat(y);if(isNaN(x))x=-Infinity;if(isNaN(y))y=-Infinity;c=x<y?-1:x>y?1:0;}else c=x<y?-1:x>y?1:0;
   return c*d||a._i-b._i;});
  var f=document.createDocumentFragment();rows.forEach(function(r){f.appendChild(r);});body.appendChild(f);});});});
// The search.
var items=Array.prototype.slice.call(document.querySelectorAll('li.it'));
items.forEach(function(e){e._s=e.textContent.toLowerCase();});
document.getElementById('search').addEventListener('input',function(){
 var t=this.value.trim().toLowerCase(),n=0,first=null;
 items.forEach(function(e){var hit=t!==''&&(/^\d+$/.test(t)?e.dataset.n===t:e._s.indexOf(t)>=0);e.classList.toggle('found',hit);
  if(hit){n++;if(!first)first=e;for(var p=e.parentNode;p&&p.tagName;p=p.parentNode)if(p.tagName==='DETAILS')p.open=true;}});
 document.getElementById('found').textContent=t===''?'':n+' found';
 if(first){select(first.dataset.side,+first.dataset.g);first.scrollIntoView({block:'nearest'});}
});
window.reportReady=performance.now();
})();
)JS";

}  // namespace dt::exp
