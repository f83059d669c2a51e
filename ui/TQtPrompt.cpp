/*
 * Shows messages, questions and file, folder and text dialogs with Qt's widgets. Box is the common
 * path for messages: it uses the application name as the title and shows the text as plain text.
 * File dialogs go through FileDialog, which turns the "Desc|patterns" filter into Qt's form with
 * ToQtFilter, built from BothCases and FilterEntry. OpenUrl hands only http and https URLs to the
 * desktop.
 */
#include "ui/TQtPrompt.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTranslator>
#include <QUrl>

namespace {

QString BoxTitle()
{
    const QString name = QCoreApplication::applicationName();
    // Used when the application name was never set.
    return name.isEmpty() ? QStringLiteral("Velliqua") : name;
}

QMessageBox::StandardButton Box(QWidget *parent, QMessageBox::Icon icon, const QString &message,
                                QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, BoxTitle(), message, buttons, parent);
    // Plain text, so a '<' or '&' in a message is shown as written.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(defaultButton);
    // exec returns the standard button that closed the box; the one-button boxes ignore it.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

// Each pattern once as written and once in the other letter case.
QString BothCases(const QString &patterns)
{
    // Example: "*.csv;*.CSV" gives "*.csv", then "*.CSV" from the upper-case form; the second
    // pattern adds nothing new, so the result is "*.csv *.CSV". Empty parts between semicolons are
    // skipped, and the result is space-separated as Qt expects.
    QStringList out;
    for (const QString &p : patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString pattern = p.trimmed();
        // "*.*" becomes "*" so that names without a dot match too; no case variants are needed for
        // it.
        if (pattern == QLatin1String("*.*")) {
            out << QStringLiteral("*");
            continue;
        }
        for (const QString &variant : {pattern, pattern.toLower(), pattern.toUpper()})
            if (!out.contains(variant))
                out << variant;
    }
    return out.join(QLatin1Char(' '));
}

// Qt reads the patterns from the parentheses that end an entry. A
// description that already ends with its patterns, as "CSVファイル(*.CSV)",
// gets the patterns matched in their place, so they are shown once.
QString FilterEntry(const QString &description, const QString &patterns)
{
    // Matches a final parenthesised group that contains a '*' and no nested parentheses, with any
    // blanks around it. "CSVファイル(*.CSV)" with patterns "*.csv *.CSV" becomes "CSVファイル(*.csv
    // *.CSV)". A trailing group without '*', such as "(UTF-8)", is kept, and the patterns follow
    // it after a space.
    static const QRegularExpression trailingPatterns(QStringLiteral("\\s*\\([^()]*\\*[^()]*\\)\\s*$"));
    const QRegularExpressionMatch match = trailingPatterns.match(description);
    if (match.hasMatch())
        return QStringLiteral("%1(%2)").arg(description.left(match.capturedStart()), patterns);
    return QStringLiteral("%1 (%2)").arg(description, patterns);
}

// Qt's own dialog adds the default extension to a bare name before it checks
// the file (that it exists, or whether to replace it), so the check concerns
// the file that will be used; a platform dialog would check the name typed.
QString FileDialog(QWidget *parent, const TFileDialogSpec &spec, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(parent, spec.Title, spec.FileName, TQtPrompt::ToQtFilter(spec.Filter));
    // This option selects Qt's own dialog, on which the default-suffix behaviour above depends.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(mode);
    if (mode == QFileDialog::AcceptSave) {
        dialog.setFileMode(QFileDialog::AnyFile);
        // The overwrite question is asked exactly when the spec asks for it.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !spec.OverwritePrompt);
    } else {
        dialog.setFileMode(spec.FileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    }
    QString suffix = spec.DefaultExt;
    // The suffix is stored without its dot, so ".csv" becomes "csv".
    if (suffix.startsWith(QLatin1Char('.')))
        suffix.remove(0, 1);
    dialog.setDefaultSuffix(suffix);
    // An empty name means the dialog was cancelled or nothing was chosen.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace

bool TQtPrompt::InstallTranslations(QCoreApplication &app)
{
    // The translator is parented to the application so it lives as long as the application; when
    // loading fails it is deleted here instead.
    auto *translator = new QTranslator(&app);
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // The Japanese locale is fixed, whatever the system locale, and the file is looked up as
    // "qtbase" plus "_" plus locale suffixes in Qt's translations folder.
    if (!translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"),
                          dir)) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

QString TQtPrompt::ToQtFilter(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    // Parts are read in pairs, and an odd trailing description with no patterns is dropped.
    // "CSV|*.csv|All|*.*" becomes "CSV (*.csv *.CSV);;All (*)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        entries << FilterEntry(parts[i], BothCases(parts[i + 1]));
    return entries.join(QStringLiteral(";;"));
}

void TQtPrompt::ShowWarning(QWidget *parent, const QString &message)
{
    Box(parent, QMessageBox::Warning, message, QMessageBox::Ok, QMessageBox::Ok);
}

void TQtPrompt::ShowInfo(QWidget *parent, const QString &message)
{
    Box(parent, QMessageBox::Information, message, QMessageBox::Ok, QMessageBox::Ok);
}

void TQtPrompt::ShowError(QWidget *parent, const QString &message)
{
    Box(parent, QMessageBox::Critical, message, QMessageBox::Ok, QMessageBox::Ok);
}

IPrompt::TAnswer TQtPrompt::Ask(QWidget *parent, const QString &message)
{
    // Yes is the default button. Any result other than Yes or No, such as the Cancel that Escape
    // gives, is treated as Cancel.
    switch (Box(parent, QMessageBox::Question, message, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                QMessageBox::Yes)) {
    case QMessageBox::Yes:
        return TAnswer::Yes;
    case QMessageBox::No:
        return TAnswer::No;
    default:
        return TAnswer::Cancel;
    }
}

QString TQtPrompt::SaveFileName(QWidget *parent, const TFileDialogSpec &spec)
{
    return FileDialog(parent, spec, QFileDialog::AcceptSave);
}

QString TQtPrompt::OpenFileName(QWidget *parent, const TFileDialogSpec &spec)
{
    return FileDialog(parent, spec, QFileDialog::AcceptOpen);
}

QString TQtPrompt::FolderName(QWidget *parent, const QString &title)
{
    // Returns an empty string when the dialog is cancelled.
    return QFileDialog::getExistingDirectory(parent, title);
}

bool TQtPrompt::InputText(QWidget *parent, const QString &caption, const QString &prompt, QString &value)
{
    bool ok = false;
    const QString text = QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, value, &ok);
    // The caller's value changes only when the dialog is accepted.
    if (ok)
        value = text;
    return ok;
}

bool TQtPrompt::OpenUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    // The scheme is compared in lower case, so "HTTPS" passes. Invalid URLs and any other scheme,
    // file included, are refused without asking the system.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    return QDesktopServices::openUrl(url);
}
