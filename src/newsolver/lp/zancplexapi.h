// Our own declaration layer of the CPLEX callable library: the entry points the back end
// uses, as untyped slots filled by name from the shared library at run time. Every name of
// the table must resolve for the library to count as loaded.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace zancplex {

/// Generic entry point; each caller casts it to the signature of its call.
using EntryPoint = void (*)();

/// Names of the entry points, in lookup order.
inline constexpr std::array<std::string_view, 440> kEntryNames = {
    "CPXaddchannel", "CPXaddcols", "CPXaddfpdest", "CPXaddfuncdest", "CPXaddrows",
    "CPXbasicpresolve", "CPXbinvacol", "CPXbinvarow", "CPXbinvcol", "CPXbinvrow", "CPXboundsa",
    "CPXbtran", "CPXcheckdfeas", "CPXcheckpfeas", "CPXchecksoln", "CPXchgbds", "CPXchgcoef",
    "CPXchgcoeflist", "CPXchgcolname", "CPXchgname", "CPXchgobj", "CPXchgobjsen",
    "CPXchgprobname", "CPXchgprobtype", "CPXchgprobtypesolnpool", "CPXchgrhs", "CPXchgrngval",
    "CPXchgrowname", "CPXchgsense", "CPXcleanup", "CPXcloneprob", "CPXcloseCPLEX", "CPXclpwrite",
    "CPXcompletelp", "CPXcopybase", "CPXcopybasednorms", "CPXcopydnorms", "CPXcopylp",
    "CPXcopylpwnames", "CPXcopynettolp", "CPXcopyobjname", "CPXcopypartialbase", "CPXcopypnorms",
    "CPXcopyprotected", "CPXcopystart", "CPXcreateprob", "CPXcrushform", "CPXcrushpi",
    "CPXcrushx", "CPXdelchannel", "CPXdelcols", "CPXdelfpdest", "CPXdelfuncdest", "CPXdelnames",
    "CPXdelrows", "CPXdelsetcols", "CPXdelsetrows", "CPXdeserializercreate",
    "CPXdeserializerdestroy", "CPXdeserializerleft", "CPXdisconnectchannel", "CPXdjfrompi",
    "CPXdperwrite", "CPXdratio", "CPXdualfarkas", "CPXdualopt", "CPXdualwrite", "CPXembwrite",
    "CPXfclose", "CPXfeasopt", "CPXfeasoptext", "CPXfinalize", "CPXflushchannel",
    "CPXflushstdchannels", "CPXfopen", "CPXfputs", "CPXfreeparenv", "CPXfreepresolve",
    "CPXfreeprob", "CPXftran", "CPXgetax", "CPXgetbaritcnt", "CPXgetbase", "CPXgetbasednorms",
    "CPXgetbhead", "CPXgetcallbackinfo", "CPXgetchannels", "CPXgetchgparam", "CPXgetcoef",
    "CPXgetcolindex", "CPXgetcolinfeas", "CPXgetcolname", "CPXgetcols", "CPXgetconflict",
    "CPXgetconflictext", "CPXgetcrossdexchcnt", "CPXgetcrossdpushcnt", "CPXgetcrosspexchcnt",
    "CPXgetcrossppushcnt", "CPXgetdblparam", "CPXgetdblquality", "CPXgetdettime", "CPXgetdj",
    "CPXgetdnorms", "CPXgetdsbcnt", "CPXgeterrorstring", "CPXgetgrad", "CPXgetijdiv",
    "CPXgetijrow", "CPXgetintparam", "CPXgetintquality", "CPXgetitcnt", "CPXgetlb",
    "CPXgetlogfile", "CPXgetlongparam", "CPXgetlpcallbackfunc", "CPXgetmethod",
    "CPXgetnetcallbackfunc", "CPXgetnumcols", "CPXgetnumcores", "CPXgetnumnz", "CPXgetnumrows",
    "CPXgetobj", "CPXgetobjname", "CPXgetobjoffset", "CPXgetobjsen", "CPXgetobjval",
    "CPXgetparamname", "CPXgetparamnum", "CPXgetparamtype", "CPXgetphase1cnt", "CPXgetpi",
    "CPXgetpnorms", "CPXgetprestat", "CPXgetprobname", "CPXgetprobtype", "CPXgetprotected",
    "CPXgetpsbcnt", "CPXgetray", "CPXgetredlp", "CPXgetrhs", "CPXgetrngval", "CPXgetrowindex",
    "CPXgetrowinfeas", "CPXgetrowname", "CPXgetrows", "CPXgetsense", "CPXgetsiftitcnt",
    "CPXgetsiftphase1cnt", "CPXgetslack", "CPXgetsolnpooldblquality", "CPXgetsolnpoolintquality",
    "CPXgetstat", "CPXgetstatstring", "CPXgetstrparam", "CPXgettime", "CPXgettuningcallbackfunc",
    "CPXgetub", "CPXgetweight", "CPXgetx", "CPXhybnetopt", "CPXinfodblparam", "CPXinfointparam",
    "CPXinfolongparam", "CPXinfostrparam", "CPXinitialize", "CPXkilldnorms", "CPXkillpnorms",
    "CPXlpopt", "CPXlprewrite", "CPXlpwrite", "CPXmbasewrite", "CPXmdleave", "CPXmpsrewrite",
    "CPXmpswrite", "CPXmsg", "CPXmsgstr", "CPXNETextract", "CPXnewcols", "CPXnewrows",
    "CPXobjsa", "CPXopenCPLEX", "CPXopenCPLEXruntime", "CPXparenv", "CPXpivot", "CPXpivotin",
    "CPXpivotout", "CPXpperwrite", "CPXpratio", "CPXpreaddrows", "CPXprechgobj",
    "CPXpreslvwrite", "CPXpresolve", "CPXprimopt", "CPXputenv", "CPXqpdjfrompi",
    "CPXqpuncrushpi", "CPXreadcopybase", "CPXreadcopyparam", "CPXreadcopyprob", "CPXreadcopysol",
    "CPXrefineconflict", "CPXrefineconflictext", "CPXrhssa", "CPXrobustopt", "CPXsavwrite",
    "CPXserializercreate", "CPXserializerdestroy", "CPXserializerlength", "CPXserializerpayload",
    "CPXsetdblparam", "CPXsetdefaults", "CPXsetintparam", "CPXsetlogfile", "CPXsetlongparam",
    "CPXsetlpcallbackfunc", "CPXsetnetcallbackfunc", "CPXsetphase2", "CPXsetprofcallbackfunc",
    "CPXsetstrparam", "CPXsetterminate", "CPXsettuningcallbackfunc", "CPXsiftopt",
    "CPXslackfromx", "CPXsolninfo", "CPXsolution", "CPXsolwrite", "CPXsolwritesolnpool",
    "CPXsolwritesolnpoolall", "CPXstrongbranch", "CPXtightenbds", "CPXtuneparam",
    "CPXtuneparamprobset", "CPXuncrushform", "CPXuncrushpi", "CPXuncrushx", "CPXunscaleprob",
    "CPXversion", "CPXversionnumber", "CPXwriteparam", "CPXwriteprob", "CPXbaropt",
    "CPXhybbaropt", "CPXaddlazyconstraints", "CPXaddmipstarts", "CPXaddsolnpooldivfilter",
    "CPXaddsolnpoolrngfilter", "CPXaddsos", "CPXaddusercuts", "CPXbranchcallbackbranchasCPLEX",
    "CPXbranchcallbackbranchbds", "CPXbranchcallbackbranchconstraints",
    "CPXbranchcallbackbranchgeneral", "CPXcallbacksetnodeuserhandle", "CPXcallbacksetuserhandle",
    "CPXchgctype", "CPXchgmipstarts", "CPXcopyctype", "CPXcopyorder", "CPXcopysos",
    "CPXcutcallbackadd", "CPXcutcallbackaddlocal", "CPXdelindconstrs", "CPXdelmipstarts",
    "CPXdelsetmipstarts", "CPXdelsetsolnpoolfilters", "CPXdelsetsolnpoolsolns", "CPXdelsetsos",
    "CPXdelsolnpoolfilters", "CPXdelsolnpoolsolns", "CPXdelsos", "CPXfltwrite",
    "CPXfreelazyconstraints", "CPXfreeusercuts", "CPXgetbestobjval", "CPXgetbranchcallbackfunc",
    "CPXgetbranchnosolncallbackfunc", "CPXgetcallbackbranchconstraints", "CPXgetcallbackctype",
    "CPXgetcallbackgloballb", "CPXgetcallbackglobalub", "CPXgetcallbackincumbent",
    "CPXgetcallbackindicatorinfo", "CPXgetcallbacklp", "CPXgetcallbacknodeinfo",
    "CPXgetcallbacknodeintfeas", "CPXgetcallbacknodelb", "CPXgetcallbacknodelp",
    "CPXgetcallbacknodeobjval", "CPXgetcallbacknodestat", "CPXgetcallbacknodeub",
    "CPXgetcallbacknodex", "CPXgetcallbackorder", "CPXgetcallbackpseudocosts",
    "CPXgetcallbackseqinfo", "CPXgetcallbacksosinfo", "CPXgetctype", "CPXgetcutoff",
    "CPXgetdeletenodecallbackfunc", "CPXgetheuristiccallbackfunc", "CPXgetincumbentcallbackfunc",
    "CPXgetindconstr", "CPXgetindconstrindex", "CPXgetindconstrinfeas", "CPXgetindconstrname",
    "CPXgetindconstrslack", "CPXgetinfocallbackfunc", "CPXgetlazyconstraintcallbackfunc",
    "CPXgetmipcallbackfunc", "CPXgetmipitcnt", "CPXgetmiprelgap", "CPXgetmipstartindex",
    "CPXgetmipstartname", "CPXgetmipstarts", "CPXgetnodecallbackfunc", "CPXgetnodecnt",
    "CPXgetnodeint", "CPXgetnodeleftcnt", "CPXgetnumbin", "CPXgetnumcuts", "CPXgetnumindconstrs",
    "CPXgetnumint", "CPXgetnummipstarts", "CPXgetnumsemicont", "CPXgetnumsemiint",
    "CPXgetnumsos", "CPXgetorder", "CPXgetsolnpooldivfilter", "CPXgetsolnpoolfilterindex",
    "CPXgetsolnpoolfiltername", "CPXgetsolnpoolfiltertype", "CPXgetsolnpoolmeanobjval",
    "CPXgetsolnpoolnumfilters", "CPXgetsolnpoolnumreplaced", "CPXgetsolnpoolnumsolns",
    "CPXgetsolnpoolobjval", "CPXgetsolnpoolqconstrslack", "CPXgetsolnpoolrngfilter",
    "CPXgetsolnpoolslack", "CPXgetsolnpoolsolnindex", "CPXgetsolnpoolsolnname",
    "CPXgetsolnpoolx", "CPXgetsolvecallbackfunc", "CPXgetsos", "CPXgetsosindex",
    "CPXgetsosinfeas", "CPXgetsosname", "CPXgetsubmethod", "CPXgetsubstat",
    "CPXgetusercutcallbackfunc", "CPXindconstrslackfromx", "CPXmipopt", "CPXordread",
    "CPXordwrite", "CPXpopulate", "CPXreadcopymipstarts", "CPXreadcopyorder",
    "CPXreadcopysolnpoolfilters", "CPXrefinemipstartconflict", "CPXrefinemipstartconflictext",
    "CPXsetbranchcallbackfunc", "CPXsetbranchnosolncallbackfunc", "CPXsetdeletenodecallbackfunc",
    "CPXsetheuristiccallbackfunc", "CPXsetincumbentcallbackfunc", "CPXsetinfocallbackfunc",
    "CPXsetlazyconstraintcallbackfunc", "CPXsetmipcallbackfunc", "CPXsetnodecallbackfunc",
    "CPXsetsolvecallbackfunc", "CPXsetusercutcallbackfunc", "CPXwritemipstarts",
    "CPXaddindconstr", "CPXNETaddarcs", "CPXNETaddnodes", "CPXNETbasewrite", "CPXNETchgarcname",
    "CPXNETchgarcnodes", "CPXNETchgbds", "CPXNETchgname", "CPXNETchgnodename", "CPXNETchgobj",
    "CPXNETchgobjsen", "CPXNETchgsupply", "CPXNETcopybase", "CPXNETcopynet", "CPXNETcreateprob",
    "CPXNETdelarcs", "CPXNETdelnodes", "CPXNETdelset", "CPXNETfreeprob", "CPXNETgetarcindex",
    "CPXNETgetarcname", "CPXNETgetarcnodes", "CPXNETgetbase", "CPXNETgetdj", "CPXNETgetitcnt",
    "CPXNETgetlb", "CPXNETgetnodearcs", "CPXNETgetnodeindex", "CPXNETgetnodename",
    "CPXNETgetnumarcs", "CPXNETgetnumnodes", "CPXNETgetobj", "CPXNETgetobjsen",
    "CPXNETgetobjval", "CPXNETgetphase1cnt", "CPXNETgetpi", "CPXNETgetprobname",
    "CPXNETgetslack", "CPXNETgetstat", "CPXNETgetsupply", "CPXNETgetub", "CPXNETgetx",
    "CPXNETprimopt", "CPXNETreadcopybase", "CPXNETreadcopyprob", "CPXNETsolninfo",
    "CPXNETsolution", "CPXNETwriteprob", "CPXchgqpcoef", "CPXcopyqpsep", "CPXcopyquad",
    "CPXgetnumqpnz", "CPXgetnumquad", "CPXgetqpcoef", "CPXgetquad", "CPXqpindefcertificate",
    "CPXqpopt", "CPXaddqconstr", "CPXdelqconstrs", "CPXgetnumqconstrs", "CPXgetqconstr",
    "CPXgetqconstrdslack", "CPXgetqconstrindex", "CPXgetqconstrinfeas", "CPXgetqconstrname",
    "CPXgetqconstrslack", "CPXgetxqxax", "CPXqconstrslackfromx",
};

/// Position of an entry name in kEntryNames (kEntryNames.size() when absent).
constexpr std::size_t entryindex(std::string_view name) {
  // Linear scan that compares whole names, case included, and stops at the first match, so a name
  // listed twice would give its earlier position. "CPXaddrows" fails against positions 0 to 3 and
  // returns 4. The table is not in alphabetical order throughout, for example
  // "CPXaddlazyconstraints" comes after "CPXhybbaropt", so a binary search would miss entries. In
  // a constant expression the scan is done by the compiler and costs nothing at run time; an
  // ordinary call may walk up to the whole table, which matters if it is made for each library
  // call.
  for (std::size_t k = 0; k < kEntryNames.size(); ++k)
    if (kEntryNames[k] == name) return k;
  // The result for an unknown name is one past the last valid position, 440 with the present
  // table, and not a negative number, since the type is unsigned. A misspelt "CPXaddrow" ends up
  // here because only exact matches count. The value must be compared with kEntryNames.size()
  // before it is used as an index into Library::entry, where it would read beyond the array. When
  // the name is a literal, that comparison can be made in a static_assert, so that a typing error
  // stops the build.
  return kEntryNames.size();
}

/// The loaded library: its handle and one slot per entry name (same order).
struct Library {
  // Null means that no library is open. This is a plain pointer in a struct without a destructor,
  // so destroying a Library closes nothing; that is left to unload(). Copying the struct would
  // copy the handle and the slots without opening the library again, and the copy would keep its
  // old pointers after the original is unloaded. Work on the reference that library() returns
  // instead of a copy.
  void* handle = nullptr;
  // The braces set every slot to null, so before a lookup an entry is a null pointer and must not
  // be called. The index is the one entryindex gives: "CPXaddrows" is at position 4, so its
  // address belongs in entry[4] and has to be cast to AddRowsFn before the call, as calling
  // through the generic type or a wrong signature is undefined behavior. The size is taken from
  // kEntryNames, so both arrays grow together. Reordering the names shifts the slots with them,
  // which does no harm as long as positions come from entryindex and are not written as fixed
  // numbers.
  std::array<EntryPoint, kEntryNames.size()> entry{};
};

/// The library of this process (empty until loaded).
Library& library();

/// Opens the shared library at path with lazy binding and looks up every entry point (all of
/// them, also after a failed one); when all were found it calls CPXinitialize and returns 0
/// (the library stays open), otherwise it closes the library again and returns 1.
[[nodiscard]] int load(std::string_view path);
/// Closes the library when open and clears every slot.
void unload();

}  // namespace zancplex
