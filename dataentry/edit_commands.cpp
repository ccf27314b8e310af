/*
 * Holds the table that describes the edit commands and the rules that switch them on for a page, a
 * grid or a selection. The page and grid rules only turn commands on, so what was wanted before
 * stays wanted until something clears it; the selection rule writes both states. Paste and Filter
 * are touched by none of the three. Run refuses a command that is not wanted or has no handler.
 */
#include "dataentry/edit_commands.h"

namespace zw {

namespace {

// Rows stand in the order of EditCommand, because CommandInfo uses the enum value as index:
// Recover is 6 and so takes the seventh row. The assertion below checks only the number of rows,
// not their order.
constexpr EditCommandInfo kCommands[] = {
    {EditCommand::Cut, "MCortar", "Cor&tar", "Ctrl+X", "MCortarClick", "CutRows"},
    {EditCommand::Copy, "MCopiar", "&Copiar", "Ctrl+C", "MCopiarClick", "CopyRows"},
    {EditCommand::Paste, "MPegar", "&Pegar", "Ctrl+V", "MPegarClick", "PasteRows"},
    {EditCommand::Delete, "MBorrar", "&Borrar", "Ctrl+Del", "MBorrarClick", "DeleteRows"},
    {EditCommand::Insert, "MInsertar", "&Insertar línea", "Ins", "MInsertarClick", "InsertRow"},
    {EditCommand::Suppress, "MSuprimirLinea", "&Suprimir línea", "Ctrl+S", "MSuprimirLineaClick", "SuppressRows"},
    {EditCommand::Recover, "MRecuperarLinea", "&Recuperar línea", "Ctrl+R", "MRecuperarLineaClick", "RecoverRows"},
    {EditCommand::Duplicate, "MDuplicarLinea", "Duplicar línea", "Ctrl+D", "MDuplicarLineaClick",
     "MDuplicarLineaClick"},
    {EditCommand::Replicate, "MReplicarLinea", "Replicar línea", "", "", "ReplicateRow"},
    {EditCommand::Filter, "MFiltro", "&Filtro", "Ctrl+F", "MFiltroClick", "RunFilterDialog"},
    {EditCommand::Search, "MBuscar", "B&uscar", "Ctrl+U", "MBuscarClick", "MBuscarClick"},
    {EditCommand::SendToDepart, "MEnviaraDepart", "&Enviar selección a Departamentos", "", "MEnviaraDepartClick",
     "MEnviaraDepartClick"},
};
static_assert(std::size(kCommands) == kEditCommandCount);

} // namespace

std::span<const EditCommandInfo> DataEditCommands() { return kCommands; }

const EditCommandInfo& CommandInfo(EditCommand c) { return kCommands[static_cast<size_t>(c)]; }

bool EditCommandSet::Run(EditCommand c) const
{
    // Enabled includes the handler test, so the call below never reaches an empty std::function,
    // which would throw.
    if (!Enabled(c))
        return false;
    handlers_[Index(c)]();
    return true;
}

void EnableForPage(EditCommandSet& set, DataPage page, bool noNewRecords)
{
    using C = EditCommand;
    switch (page) {
    case DataPage::NomAsg:
        set.Enable({C::Search});
        if (!noNewRecords)
            set.Enable({C::Suppress, C::Insert});
        break;
    case DataPage::Asig:
        set.Enable({C::Search, C::Suppress, C::Insert, C::Duplicate, C::Replicate});
        break;
    case DataPage::AsigProf:
        set.Enable({C::Search, C::Suppress, C::Insert, C::Duplicate});
        // Here the option adds a command, while on the subject names page it withholds two.
        if (noNewRecords)
            set.Enable({C::Recover});
        break;
    default:
        // The pages of a record panel enable their line commands when their
        // lines grid is entered; the others enable none.
        break;
    }
}

void EnableForGridEntry(EditCommandSet& set, DataPage page)
{
    switch (page) {
    case DataPage::Profes:
    case DataPage::Grupos:
    case DataPage::Aulas:
    case DataPage::Conex:
    case DataPage::Depart:
        set.Enable({EditCommand::Suppress, EditCommand::Insert, EditCommand::Duplicate});
        break;
    default:
        break;
    }
}

void EnableForSelection(EditCommandSet& set, int selectedRows, bool entityLinesGrid)
{
    // Two selected rows turn all four on; no selection, or an entity's lines grid, turns all four
    // off.
    const bool on = selectedRows > 0 && !entityLinesGrid;
    for (EditCommand c : {EditCommand::Cut, EditCommand::Copy, EditCommand::Delete, EditCommand::SendToDepart})
        set.Set(c, on);
}

} // namespace zw
