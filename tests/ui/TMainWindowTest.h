#pragma once

// The base of the tests that drive the main window: a real window (offscreen)
// answered by a scripted prompt, a temporary folder for projects and output,
// the shipped templates, and the helpers those tests share.

#include "TScriptedPrompt.h"
#include "TWatchdog.h"
#include "engine/TProject.h"
#include "engine/TReviewHtml.h"
#include "support/FakeMarketplace.h"
#include "support/TestSupport.h"
#include "ui/UnitFormMain.h"

#include <QAction>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// The child of parent with this object name and type; fails the running test
// when there is none.
template <class T> T *FindByName(const QObject &parent, const char *name)
{
    T *found = parent.findChild<T *>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

class TMainWindowTest : public ::testing::Test
{
protected:
    // Opens the window; a test that first needs a command line overrides
    // this with Prepare() and opens the window itself.
    void SetUp() override
    {
        Prepare();
        OpenWindow();
    }

    void TearDown() override
    {
        CloseWindow();
        TReviewHtml::SetTemplateFolder(QString());
    }

    void Prepare()
    {
        ASSERT_TRUE(Dir.isValid());
        TReviewHtml::SetTemplateFolder(TestSupport::SourceDir() + QStringLiteral("/template"));
        Prompt = std::make_shared<TScriptedPrompt>();
    }

    // Shows a new window with these arguments (without the program) as its
    // command line, which it reads at its first idle moment.
    void OpenWindow(const QStringList &arguments = {})
    {
        Form = new TFormMain(Prompt);
        Form->SetCommandLine(arguments);
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form));
    }

    void CloseWindow()
    {
        TWatchdog watchdog("closing the window");
        delete Form.data();
    }

    template <class T> T *Find(const char *name) const { return FindByName<T>(*Form, name); }

    QAction *Action(const char *name) const { return Find<QAction>(name); }

    // Triggers the action as the user can: a disabled one fails the test.
    void Trigger(const char *name) const
    {
        QAction *action = Action(name);
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled()) << name << " is disabled";
        action->trigger();
    }

    QString Path(const QString &name) const { return Dir.filePath(name); }

    // A project file in the temporary folder, with what set changes from the
    // defaults.
    QString SaveProject(const std::function<void(TProject &)> &set = {})
    {
        TProject project;
        if (set)
            set(project);
        const QString file = Dir.filePath(QStringLiteral("project.QMK"));
        project.SaveToFile(file);
        return file;
    }

    // Routes the marketplace's host names to the fake server through the
    // project's own proxy setting.
    void UseFakeMarketplace(TestSupport::TFakeMarketplace &server)
    {
        ASSERT_TRUE(server.IsListening());
        TProxyServerConfig *proxy = &Form->GetProject().ProxyServerConfig;
        proxy->Use = true;
        proxy->Address = QStringLiteral("127.0.0.1");
        proxy->Port = server.Port();
    }

    // Waits while serving the run's reports, which need this thread.
    void WaitForRequest(const TestSupport::TFakeMarketplace &server, const QByteArray &path)
    {
        TWatchdog watchdog("the first request");
        while (server.CountRequests(path) == 0)
            QTest::qWait(20);
    }

    // Waits for the download and, in an unattended run, its tasks to end.
    void WaitForRunEnd()
    {
        TWatchdog watchdog("the run");
        while (Form->IsDownloading() || Form->IsAutoRunning())
            QTest::qWait(20);
    }

    QTemporaryDir Dir;
    std::shared_ptr<TScriptedPrompt> Prompt;
    QPointer<TFormMain> Form;
};
