#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// git with `vk6 textconv` as the diff driver of project files, as the README sets it up: a change
// of one value shows as that value's line taken out and put back.

namespace {

struct Outcome {
    int status = -1;
    std::string out, err;
};

class GitTextconv : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir(m_dir.path()).mkpath("home"));
        ASSERT_TRUE(QDir(m_dir.path()).mkpath("repo"));
        // git sees neither the machine's nor the user's configuration, nor a repository around
        // the test; vk6 prints English unless told.
        for (const QString& key : m_env.keys())
            if (key.startsWith("GIT_") || key == "XDG_CONFIG_HOME")
                m_env.remove(key);
        m_env.insert("HOME", m_dir.filePath("home"));
        m_env.insert("GIT_CONFIG_NOSYSTEM", "1");
        m_env.insert("GIT_CEILING_DIRECTORIES", m_dir.path());
        m_env.insert("TWPVK6_LANG", "en");
    }

    Outcome run(const QString& program, const QStringList& args)
    {
        QProcess p;
        p.setProcessEnvironment(m_env);
        p.setWorkingDirectory(m_dir.filePath("repo"));
        p.start(program, args);
        Outcome r;
        if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit) {
            r.err = "did not run: " + p.errorString().toStdString();
            return r;
        }
        r.status = p.exitCode();
        r.out = p.readAllStandardOutput().toStdString();
        r.err = p.readAllStandardError().toStdString();
        return r;
    }
    Outcome git(const QStringList& args) { return run(m_git, args); }
    Outcome vk6(const QStringList& args) { return run(QStringLiteral(VK6_PATH), args); }

    // The lines that a patch takes out and puts in, without the file names.
    static std::vector<std::string> Changes(const std::string& patch)
    {
        std::vector<std::string> lines;
        std::size_t from = 0;
        while (from < patch.size()) {
            std::size_t end = patch.find('\n', from);
            if (end == std::string::npos)
                end = patch.size();
            const std::string line = patch.substr(from, end - from);
            if (!line.empty() && (line[0] == '-' || line[0] == '+') && line.rfind("---", 0) != 0 &&
                line.rfind("+++", 0) != 0)
                lines.push_back(line);
            from = end + 1;
        }
        return lines;
    }

    QTemporaryDir m_dir;
    QProcessEnvironment m_env = QProcessEnvironment::systemEnvironment();
    QString m_git = QStandardPaths::findExecutable("git");
};

} // namespace

TEST_F(GitTextconv, ADiffShowsTheChangedValueAsOneLine)
{
    if (m_git.isEmpty())
        GTEST_SKIP() << "git is not installed; scripts/deps installs it";

    const std::vector<QStringList> setup = {
        {"init", "-q"},
        {"config", "user.name", "Test"},
        {"config", "user.email", "test@example.org"},
        {"config", "diff.vk6.textconv", "'" VK6_PATH "' textconv"},
    };
    for (const QStringList& args : setup) {
        const Outcome r = git(args);
        ASSERT_EQ(r.status, 0) << args.join(' ').toStdString() << ": " << r.err;
    }
    {
        QFile attributes(m_dir.filePath("repo/.gitattributes"));
        ASSERT_TRUE(attributes.open(QIODevice::WriteOnly));
        attributes.write("*.VK6 diff=vk6\n*.vk6 diff=vk6\n");
    }
    ASSERT_EQ(vk6({"new", "plant.VK6"}).status, 0);
    ASSERT_EQ(git({"add", "."}).status, 0);
    const Outcome committed = git({"commit", "-q", "-m", "start-up configuration"});
    ASSERT_EQ(committed.status, 0) << committed.err;

    const Outcome set = vk6({"set", "plant.VK6", "1", "1", "1", "12"});
    ASSERT_EQ(set.status, 0) << set.err;
    const std::vector<std::string> changed = {"-C01\tADMINISTRATION NO.\t0",
                                              "+C01\tADMINISTRATION NO.\t12"};

    // The work tree against the index: git hands vk6 a temporary copy of the committed file.
    const Outcome diff = git({"diff"});
    ASSERT_EQ(diff.status, 0) << diff.err;
    EXPECT_EQ(Changes(diff.out), changed) << diff.out;
    EXPECT_EQ(diff.err, "");

    // In the language vk6 is told.
    m_env.insert("TWPVK6_LANG", "ja");
    EXPECT_EQ(Changes(git({"diff"}).out),
              (std::vector<std::string>{"-C01\t管理番号\t0", "+C01\t管理番号\t12"}));
    m_env.insert("TWPVK6_LANG", "en");

    // Between two commits, both sides temporary copies.
    ASSERT_EQ(git({"commit", "-q", "-a", "-m", "administration number"}).status, 0);
    const Outcome show = git({"show", "--format=", "HEAD"});
    ASSERT_EQ(show.status, 0) << show.err;
    EXPECT_EQ(Changes(show.out), changed) << show.out;
}
