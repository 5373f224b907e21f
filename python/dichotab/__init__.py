"""Divisive two-way classification of a table of samples by species.

    import dichotab
    d = dichotab.classify(table)        # a pandas DataFrame: samples as rows
    print(d)                             # the divisions with their indicators
    sites.join(d.samples.set_index("name")["group"])

classify() runs the same classification as the programs: the table is
written as R's write.csv writes it, condensed with condense's defaults and
classified by dichotab with the options given, all in memory. Nothing is
written to a file and no program is started.
"""

from ._api import (
    Classification,
    ArgumentError,
    Error,
    RunError,
    RunWarning,
    classify,
)

__all__ = ["classify", "Classification", "Error", "ArgumentError", "RunError", "RunWarning"]
__version__ = "1.2"
