// TfrmTmpFile, the rules dialog: a page control with the junk-file rules (the variable list
// cbVar and its value varval, the name, comment and path fields with the browse button, Add,
// Modify, Delete, Autoselect, and the tree tRules with its check boxes, colours, popup menu and
// in-place editing), the auto-clean choice, and the plain editors of "recentfiles.ini" and
// "mycookies.ini"; "Close" saves them all. A modal dialog over the rules dialog's model, which
// decides everything it does.
#pragma once

#include "app/RulesDialog.h"
#include "gui/ViewHost.h"

namespace kestrover::gui {

// The dialog's texts from the caption table: the tabs and the auto-clean boxes are captioned
// as the main window's buttons are.
RulesDialogTexts RulesDialogTextsOf(const CaptionTable& captions);

// btconfClick: the dialog over the main window, opened on the tab the page title chooses, with
// the rule files of the data folder; its Close button writes them back.
void RunRulesDialog(ViewHost& host);

}  // namespace kestrover::gui
