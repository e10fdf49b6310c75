#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>

#include <sys/mount.h>
#include <sys/resource.h>

// A folder with little room left, for the failures of writing a file.
//
// Where this process may mount (root with the right to), the folder is a tmpfs of its own with
// `room` bytes free (a multiple of 4096, the page a tmpfs counts in; 0: full), so that a write
// past it fails with ENOSPC, as on a full disk. Elsewhere it is an ordinary folder, and a file may
// grow to `room` bytes only while a FileSizeLimit holds this process, or in a program started
// with limitChild(): RLIMIT_FSIZE with SIGXFSZ ignored, so that the write past it fails with EFBIG
// instead of ending the process.
class SmallDisk {
public:
    explicit SmallDisk(qint64 room) : m_room(room)
    {
        const QByteArray options =
            "size=" + QByteArray::number(room > 0 ? room : 4096) + ",mode=0700";
        m_mounted = ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs",
                            MS_NOSUID | MS_NODEV | MS_NOEXEC, options.constData()) == 0;
        if (m_mounted && room == 0) {
            QFile filler(filePath("filler"));
            if (filler.open(QIODevice::WriteOnly))
                filler.write(QByteArray(4096, '\0'));
        }
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool valid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }
    bool mounted() const { return m_mounted; }
    qint64 room() const { return m_room; }
    // The error of a write that does not fit.
    int error() const { return m_mounted ? ENOSPC : EFBIG; }
    // How the program words that failure: a full disk, or the system's own text for a file that
    // grew past the limit.
    QString reason(bool japanese = false) const
    {
        if (!m_mounted)
            return qt_error_string(EFBIG);
        return japanese ? QStringLiteral("ディスクの空き容量がありません")
                        : QStringLiteral("No space left on the device");
    }

    // Mounts the disk again read-only, as a write-protected medium is; false where it is no tmpfs
    // of its own.
    bool makeReadOnly()
    {
        return m_mounted &&
               ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs",
                       MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) == 0;
    }

    // Runs `program` with this disk's limit, when it needs one.
    void limitChild(QProcess& program) const
    {
        if (m_mounted)
            return;
        const auto room = static_cast<rlim_t>(m_room);
        program.setChildProcessModifier([room] {
            ::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = room;
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
    }

private:
    QTemporaryDir m_dir;
    qint64 m_room;
    bool m_mounted = false;
};

// While it lives, the files this process writes stay within the room of `disk` (nothing to do on
// a tmpfs, which is small itself). Keep it short: it holds every file of the process, and test
// output written meanwhile may be lost.
class FileSizeLimit {
public:
    explicit FileSizeLimit(const SmallDisk& disk) : m_active(!disk.mounted())
    {
        if (!m_active)
            return;
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ignore, &m_signal);
        ::getrlimit(RLIMIT_FSIZE, &m_limit);
        rlimit limit = m_limit;
        limit.rlim_cur = static_cast<rlim_t>(disk.room());
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        if (!m_active)
            return;
        ::setrlimit(RLIMIT_FSIZE, &m_limit);
        ::sigaction(SIGXFSZ, &m_signal, nullptr);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    bool m_active;
    rlimit m_limit{};
    struct sigaction m_signal {};
};
