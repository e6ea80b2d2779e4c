#pragma once

#include <tuple>
#include <utility>

#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// The real jukebox executable, copied into a fresh folder of its own (its application
// folder) and run as a separate process, by default with the null audio outputs. Killed
// if still running when destroyed.
class JukeboxProcess
{
public:
    // Where its sound goes: nowhere, or to the outputs the program picks itself, as it
    // does for an owner (the environment then tells it which sound server to use).
    enum class Sound { none, systemDefault };

    JukeboxProcess();
    ~JukeboxProcess();

    // Whether the folder exists and holds the executable.
    bool isPrepared() const { return m_prepared; }
    QString folder() const { return m_dir.path(); }
    QString path(const QString &relative) const { return m_dir.path() + u'/' + relative; }

    // Writes the shipped jukebox.ini into the folder with the given keys set to the given
    // values; false when the shipped file has no such key.
    bool writeSettings(const QList<std::pair<QString, QString>> &settings);
    // Unpacks the shipped skins into the folder before the start, the default skin's keys
    // set (each in its section, added where the skin has no such key); false when the
    // default skin is not there.
    bool unpackSkinsWith(const QList<std::tuple<QString, QString, QString>> &sectionKeyValues);
    // Starts the program on the given Qt platform ("offscreen", "xcb").
    bool start(const QString &platform, Sound sound = Sound::none,
        const QProcessEnvironment &extra = QProcessEnvironment());
    QString log() const;
    bool waitForLog(const QString &text, int timeoutMs = 20000) const;
    // Makes the folder read-only as a disk mounted read-only is (a bind mount of itself,
    // which needs root or a system that lets the user mount); undone when the process object
    // goes. Empty when done, else why not.
    QString makeFolderReadOnly();
    // Sends SIGTERM and waits for the exit; the exit code, or -1 when it did not end.
    int terminate();
    // Waits for the program to end by itself; the exit code, or -1 when it did not end.
    int waitForExit(int timeoutMs = 20000);
    qint64 processId() const { return m_process.processId(); }
    QProcess &process() { return m_process; }

private:
    QTemporaryDir m_dir;
    QString m_exe;
    QProcess m_process;
    bool m_prepared = false;
    bool m_readOnly = false;
};
