#pragma once

// The data module: the one object that owns the table engine, the three
// databases (aliases) through which the working tables are reached, every
// table cursor the program reads and writes them with, and the state words
// that tell the table handlers and the data-entry grids what code is busy
// with the tables. One instance lives for the whole run; tests make their own
// on a temporary start folder.
//
// Every cursor starts closed and is opened by the code that uses it next;
// its table, database, index, persistent fields and declared widths are set
// here once. The insert, delete and post events of the model tables call a
// `DataModHandlers` object, which the working-table row handlers provide
// (the default one lets every operation through and does nothing).

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dbf/dbf_cursor.h"
#include "platform/dbf/dbf_engine.h"
#include "platform/dbf/dbf_types.h"

namespace zw {

class DataMod;

// The handlers of the table events. Each returns false to cancel the
// operation silently.
class DataModHandlers {
public:
    virtual ~DataModHandlers() = default;

    virtual bool TablaNomAsgNewRecord(dbf::Cursor&) { return true; }
    virtual bool TablaProfNewRecord(dbf::Cursor&) { return true; }
    virtual bool TablaGrupNewRecord(dbf::Cursor&) { return true; }
    virtual bool TablaAulaNewRecord(dbf::Cursor&) { return true; }
    virtual bool TablaAsigNewRecord(dbf::Cursor&) { return true; }
    virtual bool TablaAsigEstructNewRecord(dbf::Cursor&) { return true; }
    virtual bool TablaAsigProfNewRecord(dbf::Cursor&) { return true; }
    virtual bool TablaAsigDepartNewRecord(dbf::Cursor&) { return true; }

    virtual bool TablaNomAsgBeforeDelete(dbf::Cursor&) { return true; }
    virtual bool TablaProfBeforeDelete(dbf::Cursor&) { return true; }
    virtual bool TablaGrupBeforeDelete(dbf::Cursor&) { return true; }
    virtual bool TablaAulaBeforeDelete(dbf::Cursor&) { return true; }
    virtual bool TablaAsigBeforeDelete(dbf::Cursor&) { return true; }
    virtual bool TablaAsigEstructBeforeDelete(dbf::Cursor&) { return true; }
    virtual bool TablaAsigProfBeforeDelete(dbf::Cursor&) { return true; }
    virtual bool TablaAsigDepartBeforeDelete(dbf::Cursor&) { return true; }

    // Template tables.
    virtual bool TablaNomAsgPlNewRecord(dbf::Cursor&) { return true; }
    virtual bool TablaNomAsgPlBeforePost(dbf::Cursor&) { return true; }
    virtual bool TablaNivCurPlBeforePost(dbf::Cursor&) { return true; }
    virtual bool TablaAsigCurPlNewRecord(dbf::Cursor&) { return true; }
    virtual bool TablaAsigCurPlBeforePost(dbf::Cursor&) { return true; }

    // Lets everything through.
    static DataModHandlers& Null();
};

// A database: an alias name and the folder it points at.
struct DatabaseAlias {
    std::string name;
    std::string folder;
};

// A table cursor of the data module as the component table lists it.
struct DataModTable {
    std::string_view name;     // "TablaAula"
    dbf::Cursor DataMod::*member;
    std::string_view table;    // "aula.DBF"
    std::string_view database; // alias
    std::string_view index;    // index when opened ("" none)
};

// Where the program-wide INI file keeps the exchange folder (the scratch
// folder shared with the converters and the department exchange).
inline constexpr std::string_view kProgramIniName = "Zentawin.ini";
inline constexpr std::string_view kExchangeFolderSection = "Carpetas";
inline constexpr std::string_view kExchangeFolderKey = "ZTEMP";
inline constexpr std::string_view kExchangeFolderDefault = "ZTEMP";

class DataMod {
    // First, so that it outlives every cursor below.
    dbf::Engine engine_;

public:
    // `startFolder` empty: the process's current folder. Sets the start
    // folder, points the three databases at their folders, declares the index
    // tags of the working tables, sets up every cursor closed and creates the
    // exchange folder when it is missing.
    explicit DataMod(std::string startFolder = {});
    ~DataMod();
    DataMod(const DataMod&) = delete;
    DataMod& operator=(const DataMod&) = delete;

    dbf::Engine& Engine() { return engine_; }

    // The folder of the working tables, of the templates, the department
    // exchange, the Import folder and the program-wide files (no trailing
    // separator).
    std::string StartFolder;
    // <start folder>/<name>.
    std::string InStartFolder(std::string_view name) const;

    // ---- Databases --------------------------------------------------------
    DatabaseAlias Database;       // Zentas: the start folder
    DatabaseAlias DatabasePlanti; // ZentasPl: <start>/plantillas/general
    DatabaseAlias DatabaseDepart; // ZentasDepart: <start>/Departamentos
    // Points a database at another folder (the template editor switches
    // templates this way); cursors open keep their file until reopened.
    void SetDatabaseFolder(DatabaseAlias& db, std::string folder);

    // ---- The exchange folder ---------------------------------------------
    // The folder the INI setting names (relative values lie under the start
    // folder); <start>/ZTEMP by default.
    std::string ExchangeFolder;
    // Creates the exchange folder when it is missing.
    dbf::Result EnsureExchangeFolder();

    // ---- Table cursors -----------------------------------------------------
    dbf::Cursor TablaAula{engine_};
    dbf::Cursor TablaGrup{engine_};
    dbf::Cursor TablaProf{engine_};
    dbf::Cursor TablaNomAsg{engine_};
    dbf::Cursor TablaTextosCelda{engine_};
    dbf::Cursor TablaErrores{engine_};
    dbf::Cursor TablaNomAsgList{engine_};
    dbf::Cursor TablaAsig{engine_};
    dbf::Cursor TablaAsigProf{engine_};
    dbf::Cursor TablaConex{engine_};
    dbf::Cursor TablaAsigEstruct{engine_};
    dbf::Cursor TablaProfList{engine_};
    dbf::Cursor TablaGrupList{engine_};
    dbf::Cursor TablaAulaList{engine_};
    dbf::Cursor TablaSoluc{engine_};
    dbf::Cursor TablaDepart{engine_};
    dbf::Cursor TablaAsigEditSes{engine_};
    dbf::Cursor TablaSinColocar{engine_};
    dbf::Cursor TablaFijas{engine_};
    dbf::Cursor TablaMarcadas{engine_};
    dbf::Cursor TablaReasig{engine_};
    dbf::Cursor TablaNoPref{engine_};
    dbf::Cursor TablaNoProhib{engine_};
    dbf::Cursor TablaNoAlter{engine_};
    dbf::Cursor TablaConfGen{engine_};
    dbf::Cursor TablaColocadas{engine_};
    dbf::Cursor TablaNomAsgPl{engine_};
    dbf::Cursor TablaNivCurPl{engine_};
    dbf::Cursor TablaAsigCurPl{engine_};
    dbf::Cursor TablaNomAsgPlList{engine_};
    dbf::Cursor TablaProfTemp{engine_};
    dbf::Cursor TablaGrupTemp{engine_};
    dbf::Cursor TablaAulaTemp{engine_};
    dbf::Cursor TablaAsigTemp{engine_};
    dbf::Cursor TablaNivCurPlList{engine_};
    dbf::Cursor TablaInfoProf{engine_};
    dbf::Cursor TablaProfDisp{engine_};
    dbf::Cursor TablaAsigDepart{engine_};
    dbf::Cursor TablaSTOcup{engine_};
    dbf::Cursor TablaNivCur{engine_};
    dbf::Cursor TablaAulasDisp{engine_};

    // Every cursor with its table, database and index, in declaration order.
    static std::span<const DataModTable> Tables();
    // The cursor of that component name (any case), or null.
    dbf::Cursor* TableByName(std::string_view name);

    // Closes every cursor (pending edits are dropped).
    void CloseAllTables();

    // Empties the file of `table` (closed by the caller): every row goes,
    // the fields and tags stay.
    dbf::Result EmptyTable(const dbf::Cursor& table);

    // ---- State words ----------------------------------------------------------
    // Non-zero while code fills, rewrites or walks a working table row by row;
    // the new-row handlers and the grids' row-change handlers then do nothing.
    int32_t LoadingTables = 0;
    // The model slot a new-row handler took while it fills the row; -1 else.
    int32_t NewRecordSlot = -1;
    // Non-zero while a data check walks the working tables.
    int32_t CheckingTables = 0;
    // 1 while the data side moves or re-sorts the solution window's resource
    // tables.
    int32_t Repositioning = 0;
    // The row number N the next new row receives.
    int32_t NextRowNumber = 0;
    // Set when data changed since the last check and since the last
    // regeneration of the sessions.
    int32_t EditsPendingCheck = 0;
    int32_t EditsPendingRebuild = 0;

    // The same words under the names other parts of the program use.
    int32_t& BulkLoad = LoadingTables;
    int32_t& InsertingSlot = NewRecordSlot;
    int32_t& Validating = CheckingTables;
    int32_t& Reordering = Repositioning;
    int32_t& SyncInProgress = Repositioning;
    int32_t& CurrentLineNumber = NextRowNumber;
    int32_t& TemplateRowN = NextRowNumber;

    // ---- Input masks ----------------------------------------------------------------
    // The picture masks (tables/input_mask.h) of the subject-line and
    // template-course cursors, checked when the user's row is posted: while
    // LoadingTables or CheckingTables is set, code writes the rows and they
    // are not checked. A refused row stays in edit; `MaskFailure` names the
    // field (empty after a row that passed).
    bool CheckMasks(dbf::Cursor& table);
    // (field, Windows-1252 picture) pairs of a cursor; empty for most.
    std::vector<std::pair<std::string, std::string>> MasksOf(const dbf::Cursor& table) const;
    std::string MaskFailure;

    // ---- Event handlers ---------------------------------------------------------
    // `handlers` must outlive its use here; null restores the default.
    void SetHandlers(DataModHandlers* handlers);
    DataModHandlers& Handlers() { return *handlers_; }

    // ---- The weights table ---------------------------------------------------
    // The layout of confgen.DBF and the filling of its default rows, given by
    // the owner of the weights table's format. Without them the file is left
    // alone.
    void SetWeightsTableSource(dbf::TableDef definition, std::function<bool(dbf::Cursor&)> fillDefaults);
    // Creates confgen.DBF in the start folder with its default rows when it is
    // missing; an existing file is kept as it is. A file that could not be
    // filled is removed again and the failure reported.
    dbf::Result EnsureWeightsTable();

private:
    void SetUpTables();
    void WireHandlers();
    void DeclareWorkTableIndexes();

    void SetUpMasks();

    DataModHandlers* handlers_;
    std::vector<std::pair<const dbf::Cursor*, std::vector<std::pair<std::string, std::string>>>> masks_;
    dbf::TableDef weightsDefinition_;
    std::function<bool(dbf::Cursor&)> weightsFill_;
};

} // namespace zw
