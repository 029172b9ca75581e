// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/platform_qt.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QUrl>

// Carries out message boxes, file dialogs and the opening of documents through Qt. Message boxes
// either block until closed or share one modeless box. Documents and pages go through the same
// test that tells a URL from a local path; a page that fails to open is reported through a
// callback, which may run after the call has returned.
void qt_message_box::show(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("ZarvikReader"), text, QMessageBox::Ok, parent_);
    box.exec();
}

void qt_message_box::show_without_waiting(const QString& text)
{
    // A box still open takes the new text instead of a second one appearing. Closing deletes the
    // box, so this test relies on open_box_ reading null afterwards.
    if (!open_box_) {
        open_box_ = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("ZarvikReader"), text, QMessageBox::Ok, parent_);
        open_box_->setAttribute(Qt::WA_DeleteOnClose);
        open_box_->setWindowModality(Qt::NonModal);
    }
    open_box_->setText(text);
    open_box_->show();
    open_box_->raise();
}

namespace {

QUrl url_of(const QString& document_or_address)
{
    // Text without "://", such as /tmp/a.html, is taken as a file path and becomes a file URL.
    return document_or_address.contains(QStringLiteral("://")) ? QUrl(document_or_address)
                                                               : QUrl::fromLocalFile(document_or_address);
}

} // namespace

bool qt_desktop_opener::open(const QString& document_or_address, const QString& working_folder)
{
    Q_UNUSED(working_folder);
    return QDesktopServices::openUrl(url_of(document_or_address));
}

void qt_desktop_opener::open_page(const QString& page, const QString& working_folder,
                                  const std::function<void()>& failed)
{
    // Holds its own copy of the callback, because the process may end after open_page has
    // returned. An empty callback is allowed.
    const auto tell_failure = [failed] {
        if (failed)
            failed();
    };
#if defined(Q_OS_WIN)
    Q_UNUSED(working_folder);
    if (!QDesktopServices::openUrl(url_of(page)))
        tell_failure();
#else
    // Without a parent: a browser that xdg-open waits for may outlive the window.
    auto* opener = new QProcess;
    opener->setWorkingDirectory(working_folder);
    opener->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(opener, &QProcess::finished, opener, [opener, tell_failure](int code, QProcess::ExitStatus how) {
        if (how != QProcess::NormalExit || code != 0)
            tell_failure();
        opener->deleteLater();
    });
    QObject::connect(opener, &QProcess::errorOccurred, opener, [opener, tell_failure](QProcess::ProcessError error) {
        // Qt emits finished as well after a crash, so only a failed start, which never reaches
        // finished, is handled here. That way failure is told once.
        if (error != QProcess::FailedToStart)
            return;
        tell_failure();
        opener->deleteLater();
    });
    opener->start(QStringLiteral("xdg-open"), {url_of(page).toString()});
#endif
}

QString qt_file_dialogs::open_file_name(QWidget* parent)
{
    return QFileDialog::getOpenFileName(parent, QString(), QString(), QString(), nullptr,
                                        QFileDialog::ReadOnly);
}

QStringList qt_file_dialogs::open_log_names(QWidget* parent, const QString& caption, const QString& folder)
{
    return QFileDialog::getOpenFileNames(parent, caption, folder, QStringLiteral("CSV (*.csv);;* (*)"), nullptr,
                                         QFileDialog::ReadOnly);
}

QString qt_file_dialogs::save_file_name(QWidget* parent, const QString& caption, const QString& suggested,
                                        const QString& filter)
{
    // Cancelling returns an empty string; Qt itself asks before an existing file is chosen.
    return QFileDialog::getSaveFileName(parent, caption, suggested, filter);
}
