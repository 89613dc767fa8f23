// The tool's file dialogs. Each is modal to its owner and returns the full
// path chosen, or "" when nothing was chosen (cancel, close, or failure).
//
// A filter is one text of fields separated by "|", a description and then
// its patterns ("Png Images|*.Png"), each pair one entry of the dialog's
// list of file types, in the order written, the first selected. Patterns
// are separated by ";" and match without regard to case.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

class QWidget;

namespace platform {

// Any name typed is accepted, also one of a file that does not exist.
QString ShowOpenFileDialog(QWidget* Owner, const QString& Filter, const QString& Title,
                           const QString& InitialDir = QString());

// Asks before replacing a file named in the dialog; adds no extension. On a
// choice, FilterIndex receives the number of the selected file type,
// counting from 1; otherwise it is left as it was.
QString ShowSaveFileDialog(QWidget* Owner, const QString& Filter, const QString& Title, int16_t& FilterIndex,
                           const QString& InitialDir = QString());

// The filter as the dialog's list of file types: each description directly
// followed by its patterns in parentheses, each pattern matching both cases.
QStringList NameFilters(const QString& Filter);

}  // namespace platform
