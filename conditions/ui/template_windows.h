#pragma once

// The windows of the curriculum templates and the bulk creation, as the
// rest of the program reaches them: the template editor is the main
// window's dialog "TMarcoPlanti" (its two "Configurar plantillas" entries),
// and the add buttons of the data-entry frame's teacher, group and room
// panels open "Añadir profesores", "Añadir Grupo" and "Añadir aulas".
// main() calls RegisterTemplateWindows() before the main window is made.

class QWidget;

namespace zw {

class TMainForm;

void RegisterTemplateWindows();

// The screens program's pictures: the template editor on each tab, the two
// block dialogs and the group dialog with a course loaded.
QWidget* MakeTemplateEditorScreen(TMainForm& main, bool coursesTab);
QWidget* MakeBulkResourcesScreen(TMainForm& main, bool rooms);
QWidget* MakeAddGroupScreen(TMainForm& main);

} // namespace zw
