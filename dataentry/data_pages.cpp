/*
 * Holds the fixed descriptions of the data-entry pages and grids and answers lookups on them. A
 * page row names its grid by enum value, which leads through GridInfo to the grid's own row.
 * Nothing here changes at run time, so the returned spans and references stay valid for the whole
 * run.
 */
#include "dataentry/data_pages.h"

#include "platform/dbf/dbf_types.h"

namespace zw {

namespace {

// Rows must stand in DataPage order, since PageInfo indexes by position. PGA has no grid yet
// shares the Asig sort slot.
constexpr DataPageInfo kPages[] = {
    {DataPage::NomAsg, "TabNomAsg", "Nombres de asig", 1032, DataGrid::NomAsg, "TablaNomAsg", "", SortSlot::NomAsg},
    {DataPage::Profes, "TabProfes", "Profes.", 1033, DataGrid::AsigProf, "TablaAsigEstruct", "TablaProf",
     SortSlot::Profes},
    {DataPage::Grupos, "TabGrupos", "Grupos", 1034, DataGrid::AsigGrup, "TablaAsigEstruct", "TablaGrup",
     SortSlot::Grupos},
    {DataPage::Aulas, "TabAulas", "Aulas", 1035, DataGrid::AsigAula, "TablaAsigEstruct", "TablaAula", SortSlot::Aulas},
    {DataPage::Depart, "TabDepart", "Depart.", 6014, DataGrid::AsigDepart, "TablaAsigDepart", "TablaDepart",
     SortSlot::Depart},
    {DataPage::PGA, "TabPGA", "Pr/Gr/As", 1037, DataGrid::None, "", "", SortSlot::Asig},
    {DataPage::Asig, "TabAsig", "Asignaturas", 1038, DataGrid::Asig, "TablaAsig", "", SortSlot::Asig},
    {DataPage::AsigProf, "TabAsigProf", "Asig. de prof.", 1039, DataGrid::AsigDeProf, "TablaAsigProf", "",
     SortSlot::AsigProf},
    {DataPage::Conex, "TabConex", "Conex.", 4011, DataGrid::Conex, "TablaAsigEstruct", "TablaConex", SortSlot::Conex},
    {DataPage::ResPref, "TabResPref", "Resumen de pref.", 1041, DataGrid::None, "", "", SortSlot::None},
    {DataPage::Coment, "TabComent", "Coment.", 1042, DataGrid::None, "", "", SortSlot::None},
};

// Rows follow DataGrid order; each table name repeats the one in kPages, so change both together.
constexpr DataGridInfo kGrids[] = {
    {DataGrid::NomAsg, "DBGridNomAsg", "TablaNomAsg"},
    {DataGrid::AsigProf, "DBGridAsigProf", "TablaAsigEstruct"},
    {DataGrid::AsigGrup, "DBGridAsigGrup", "TablaAsigEstruct"},
    {DataGrid::AsigAula, "DBGridAsigAula", "TablaAsigEstruct"},
    {DataGrid::AsigDepart, "DBGridAsigDepart", "TablaAsigDepart"},
    {DataGrid::Asig, "DBGridAsig", "TablaAsig"},
    {DataGrid::AsigDeProf, "DBGridAsigDeProf", "TablaAsigProf"},
    {DataGrid::Conex, "DBGridConex", "TablaAsigEstruct"},
};

// Catches a missing or extra row, but not two rows swapped.
static_assert(std::size(kPages) == kDataPageCount);
static_assert(std::size(kGrids) == kDataGridCount);

} // namespace

std::span<const DataPageInfo> DataPages() { return kPages; }

const DataPageInfo& PageInfo(DataPage page)
{
    const int i = static_cast<int>(page);
    // An out-of-range page gets the NomAsg row instead of reading outside the array.
    return kPages[i >= 0 && i < kDataPageCount ? i : 0];
}

std::span<const DataGridInfo> DataGrids() { return kGrids; }

const DataGridInfo& GridInfo(DataGrid grid)
{
    const int i = static_cast<int>(grid);
    // DataGrid::None is -1, so it also yields the DBGridNomAsg row; callers must test for None
    // first.
    return kGrids[i >= 0 && i < kDataGridCount ? i : 0];
}

int PageOfSheet(std::string_view sheet)
{
    // Ignores case: "tabgrupos" gives 2.
    for (const DataPageInfo& p : kPages)
        if (dbf::SameName(p.sheet, sheet))
            return static_cast<int>(p.page);
    return -1;
}

std::array<std::string_view, kSortSlotCount> InitialSortOrders()
{
    // In SortSlot order, so only NomAsg starts with ABREV.
    return {"ABREV", "ASIG", "ASIG", "ASIG", "ASIG", "ASIG", "ASIG", "ASIG"};
}

} // namespace zw
