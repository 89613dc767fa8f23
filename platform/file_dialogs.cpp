/*
 * Runs Qt's widget-based QFileDialog over the tool's "|"-separated filter text. NameFilters turns
 * each description and pattern pair into a Qt name filter with bracketed, case-blind patterns.
 * Show installs those filters and selects the first. It then rewrites the type list's texts to the
 * descriptions as written, runs the dialog modally and returns the first chosen path. For save
 * dialogs, Show also maps the selected filter back to a position counting from 1.
 */
#include "platform/file_dialogs.h"

#include <QComboBox>
#include <QFileDialog>

namespace platform {
namespace {

// "*.Png" becomes "*.[pP][nN][gG]": the file system tells case apart, the
// dialog's patterns must not.
QString AnyCase(const QString& pattern) {
  QString out;
  for (const QChar c : pattern) {
    // Only letters with distinct cases get brackets. Digits, '*', '.' and caseless letters pass
    // through unchanged.
    if (c.isLetter() && c.toLower() != c.toUpper())
      out += QLatin1Char('[') + c.toLower() + c.toUpper() + QLatin1Char(']');
    else
      out += c;
  }
  return out;
}

// The descriptions of a filter text, as written.
QStringList Descriptions(const QString& filter) {
  QStringList out;
  const QStringList fields = filter.split(QLatin1Char('|'));
  // Even fields are descriptions: "A|*.a|B|*.b" gives A and B.
  for (qsizetype i = 0; i < fields.size(); i += 2) out << fields[i];
  return out;
}

QString Show(QWidget* owner, const QString& filter, const QString& title, const QString& initialDir, bool save,
             int16_t* filterIndex) {
  QFileDialog dialog(owner, title, initialDir);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::AnyFile);
  const QStringList filters = NameFilters(filter);
  // "".split('|') yields one empty field, so the guard keeps descriptions empty to match the empty
  // filter list.
  const QStringList descriptions = filter.isEmpty() ? QStringList() : Descriptions(filter);
  dialog.setNameFilters(filters);
  if (!filters.isEmpty()) dialog.selectNameFilter(filters.first());
  // The dialog trims the descriptions it shows; they are shown as written.
  if (auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
    for (int i = 0; i < types->count() && i < descriptions.size(); ++i) types->setItemText(i, descriptions[i]);
  if (dialog.exec() != QDialog::Accepted) return QString();
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return QString();
  if (filterIndex) {
    const QString selected = dialog.selectedNameFilter();
    // The selected name is looked up first among the full filters, then among the descriptions
    // written into the type list.
    const qsizetype index = filters.contains(selected) ? filters.indexOf(selected) : descriptions.indexOf(selected);
    *filterIndex = static_cast<int16_t>(index + 1);
  }
  return chosen.first();
}

}  // namespace

QStringList NameFilters(const QString& Filter) {
  QStringList filters;
  if (Filter.isEmpty()) return filters;
  const QStringList fields = Filter.split(QLatin1Char('|'));
  // With an odd field count, the last description gets "*", so "All" becomes "All(*)".
  for (qsizetype i = 0; i < fields.size(); i += 2) {
    // A description without a pattern offers every file.
    const QString patterns = i + 1 < fields.size() ? fields[i + 1] : QStringLiteral("*");
    QStringList each;
    // SkipEmptyParts drops pieces like the gap in "*.a;;*.b", and each pattern is trimmed. "Png
    // Images|*.Png" becomes "Png Images(*.[pP][nN][gG])".
    for (const QString& p : patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts)) each << AnyCase(p.trimmed());
    filters << fields[i] + QLatin1Char('(') + each.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return filters;
}

QString ShowOpenFileDialog(QWidget* Owner, const QString& Filter, const QString& Title, const QString& InitialDir) {
  return Show(Owner, Filter, Title, InitialDir, false, nullptr);
}

QString ShowSaveFileDialog(QWidget* Owner, const QString& Filter, const QString& Title, int16_t& FilterIndex,
                           const QString& InitialDir) {
  return Show(Owner, Filter, Title, InitialDir, true, &FilterIndex);
}

}  // namespace platform
