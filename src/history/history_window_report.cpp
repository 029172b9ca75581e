// SPDX-License-Identifier: GPL-3.0-or-later
// File → Report… of the History window: the files and the range shown,
// against the nominal values the user gave last.
#include "base/platform.h"
#include "base/program_version.h"
#include "history/history_captions.h"
#include "history/history_window.h"
#include "history/report_captions.h"
#include "history/report_dialog.h"
#include "history/report_file.h"
#include "logs/log_reader.h"

#include <QDir>
#include <QFileInfo>

// Asks for what a report needs, then writes it from the open logs over the time range in view. The
// asking ends silently when no log is open, no dialog service was given, or the user backs out of
// either dialog. Otherwise path and nominal values go to write_report, which cuts each log to the
// range and tells the user itself when it returns false, so its result is not looked at here.
void history_window::ask_report()
{
    if (logs_.empty() || !services_.dialogs)
        return;
    report_nominal_dialog asking(stored_report_nominal(services_.user_store), services_.translate, this);
    if (asking.exec() != QDialog::Accepted)
        return;
    const report_nominal nominal = asking.nominal();
    // Stored before the file is asked for, so the values are remembered even when the file dialog
    // is cancelled.
    store_report_nominal(services_.user_store, nominal);

    const QString folder = services_.log_folder ? services_.log_folder() : QFileInfo(logs_.front()->path).absolutePath();
    const QString suggested = QDir(folder).filePath(logs_.front()->data.name + QStringLiteral(" report.pdf"));
    QString path = services_.dialogs->save_file_name(this, tr_caption(report_caption::dialog_title), suggested,
                                                     QStringLiteral("PDF (*.pdf);;CSV (*.csv)"));
    if (path.isEmpty())
        return;
    if (!is_report_name(path))
        path += QStringLiteral(".pdf");
    write_report(path, nominal);
}

bool history_window::write_report(const QString& path, const report_nominal& nominal)
{
    const time_range shown = Picture_history->view().time;
    std::vector<log_data> parts;
    std::vector<report_log> logs;
    // logs keeps pointers into parts. With room for one part per log reserved, push_back does not
    // move the elements and the pointers stay valid until the file is written.
    parts.reserve(logs_.size());
    for (const auto& log : logs_) {
        // The figures need every column: a log that keeps only those shown is read whole for it.
        const log_data* lines = &log->data;
        // Declared outside the branch because lines may point into it until the range has been cut
        // out below.
        log_read_result whole;
        if (!lines->held.all()) {
            // The log in the window is left as it is; one file that cannot be read ends the whole
            // report before anything is written.
            whole = read_log_file(log->path);
            if (!whole.error.isEmpty()) {
                tell(tr_caption(history_caption::cannot_read).arg(QDir::toNativeSeparators(log->path), whole.error));
                return false;
            }
            lines = &whole.data;
        }
        // A log without lines in the range leaves an empty part here but gets no entry in logs.
        parts.push_back(log_lines_between(*lines, shown.from, shown.to));
        if (parts.back().size() > 0)
            logs.push_back({QFileInfo(log->path).fileName(), &parts.back()});
    }
    if (logs.empty()) {
        tell(tr_caption(history_caption::no_lines).arg(QDir::toNativeSeparators(path)));
        return false;
    }
    report_setup setup;
    setup.nominal = nominal;
    setup.translate = services_.translate;
    setup.locale = locale();
    setup.version = QStringLiteral(ZARVIK_PROGRAM_VERSION);
    if (const QString error = write_report_file(path, logs, setup); !error.isEmpty()) {
        tell(tr_caption(history_caption::cannot_write).arg(QDir::toNativeSeparators(path), error));
        return false;
    }
    return true;
}
