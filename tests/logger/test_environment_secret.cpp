// SPDX-License-Identifier: GPL-3.0-or-later
// A secret taken out of the environment is gone from the process's
// environment block: /proc/self/environ on Linux (the block the process
// started with), GetEnvironmentStrings on Windows. Only a process started
// with the variable has it there, so the test runs itself again as a child
// with one.
#include "base/wine.h"
#include "logger/environment_secret.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <cstdio>
#include <cwchar>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

const char variable[] = "ZARVIK_TEST_SECRET";
const QByteArray secret = "s3cret-in-the-block";
const char child_marker[] = "ZARVIK_TEST_SECRET_CHILD";

#ifdef Q_OS_WIN
// The block Windows keeps for the process (what another program reading its
// environment sees), apart from the C library's copy.
QByteArray own_environ()
{
    wchar_t* block = GetEnvironmentStringsW();
    if (!block)
        return {};
    QByteArray text;
    for (const wchar_t* entry = block; *entry; entry += std::wcslen(entry) + 1)
        text += QString::fromWCharArray(entry).toUtf8() + '\0';
    FreeEnvironmentStringsW(block);
    return text;
}

bool has_environ_block()
{
    return true;
}
#else
QByteArray own_environ()
{
    QFile file(QStringLiteral("/proc/self/environ"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool has_environ_block()
{
    return QFile::exists(QStringLiteral("/proc/self/environ"));
}
#endif

// The child: says what it saw before and after, on stdout.
int run_child()
{
    const bool there_before = own_environ().contains(QByteArray(variable) + '=' + secret);
    const auto taken = take_environment_secret(variable);
    const QByteArray after = own_environ();
    std::printf("before=%d taken=%s gone=%d unset=%d again=%d\n", there_before ? 1 : 0,
                taken ? taken->constData() : "-", after.contains(secret) ? 0 : 1, qEnvironmentVariableIsSet(variable) ? 0 : 1,
                take_environment_secret(variable) ? 0 : 1);
    return 0;
}

} // namespace

class test_environment_secret : public QObject {
    Q_OBJECT
private slots:
    void gone_from_the_process_environment_block();
};

void test_environment_secret::gone_from_the_process_environment_block()
{
    if (!has_environ_block())
        QSKIP("needs /proc");
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(variable), QString::fromLatin1(secret));
    environment.insert(QString::fromLatin1(child_marker), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {});
    // Wine, busy starting its first programs, has been seen to refuse one.
    if (!child.waitForStarted(10000) && running_under_wine())
        QSKIP(qPrintable(QStringLiteral("Wine did not start the child: ") + child.errorString()));
    QVERIFY(child.waitForFinished(10000));
    QCOMPARE(child.exitCode(), 0);
    // before=1: the test sees the secret where it should be gone from.
    QCOMPARE(child.readAllStandardOutput().trimmed(), "before=1 taken=" + secret + " gone=1 unset=1 again=1");
}

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsSet(child_marker))
        return run_child();
    QCoreApplication app(argc, argv);
    test_environment_secret test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_environment_secret.moc"
