// Shared by the front-end report files: column names and the units of the open streams.
#pragma once

/// Name of column j in the column table ("" for an unknown column).
const char* zanfecolumnname(int j);
/// Unit of the summary stream while it is open, else -1.
int zanfesummaryunit();
/// Unit of the results stream while it is open, else -1.
int zanferesultsunit();
