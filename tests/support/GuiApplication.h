#pragma once

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <memory>

// The application object that text painted in a test (the PDF documents) needs for its fonts: a
// test program that includes this header has a QGuiApplication (offscreen unless QT_QPA_PLATFORM
// says otherwise) from before its first test until after its last, when it is deleted again, as a
// program's own would be.

namespace vk6 {

class GuiApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        m_app = std::make_unique<QGuiApplication>(m_argc, m_argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    int m_argc = 1;
    char m_name[9] = "vk6_test";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QGuiApplication> m_app;
};

inline ::testing::Environment* const kGuiApplicationEnvironment =
    ::testing::AddGlobalTestEnvironment(new GuiApplicationEnvironment);

} // namespace vk6
