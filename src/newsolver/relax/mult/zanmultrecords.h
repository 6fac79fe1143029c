// Life cycle of the multilinear family's records, shared by the assembly and the release.
#pragma once

/// Creates both element arrays with room for `capacity` records each; false on failure.
bool zanmultcreateelements(int capacity);
/// Releases every work array of the family (assembly, partitioning, decomposition, root rows).
void zanmultfreework();
/// Sizes the work arrays of the node cuts for the elements built (largest variable and term
/// counts of mult, maxnind the largest factor count of an element); false on failure.
bool zanmultnodework(int maxnind);
