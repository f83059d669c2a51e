// The main window's commands that open the settings dialogs, the batch-file
// dialog, the export of selected reviews and the about box.
#include "ui/UnitFormMain.h"

#include "engine/TProject.h"
#include "engine/TProxyServerConfig.h"
#include "ui/HelpMenu.h"
#include "ui/TGridReviews.h"
#include "ui/TkAppInfo.h"
#include "ui/UnitFormAboutBox.h"
#include "ui/UnitFormConfigFtp.h"
#include "ui/UnitFormConfigProxyServer.h"
#include "ui/UnitFormConfigReviewHtml.h"
#include "ui/UnitFormExportSelectedReview.h"
#include "ui/UnitFormMakeAutoExecBatchFile.h"

#include <QAction>
#include <QMenu>

#include <vector>

// Besides the dialog actions, the help menu is built here with the product and newsletter page
// links.
void TFormMain::ConnectDialogCommands()
{
    connect(ActionConfigFtp, &QAction::triggered, this, &TFormMain::ActionConfigFtpExecute);
    connect(ActionConfigReviewHtmlShop, &QAction::triggered, this, &TFormMain::ActionConfigReviewHtmlShopExecute);
    connect(ActionConfigReviewHtmlProduct, &QAction::triggered, this, &TFormMain::ActionConfigReviewHtmlProductExecute);
    connect(ActionConfigProxyServer, &QAction::triggered, this, &TFormMain::ActionConfigProxyServerExecute);
    connect(ActionFileMakeAutoExecBatchFile, &QAction::triggered, this,
            &TFormMain::ActionFileMakeAutoExecBatchFileExecute);
    connect(ActionHelpVersion, &QAction::triggered, this, &TFormMain::ActionHelpVersionExecute);
    connect(ActionExportSelectedReview, &QAction::triggered, this, &TFormMain::ActionExportSelectedReviewExecute);
    BuildHelpMenu(MenuHelp, *FPrompt, TkAppInfo::ProductPageUrl(), TkAppInfo::NewsletterPageUrl());
}

void TFormMain::ActionConfigFtpExecute()
{
    Guarded([this] {
        // The dialog writes the project's FTP settings itself, on OK only.
        TFormConfigFtp dialog(*FPrompt, this);
        // The dialog gets the live project, not a copy.
        dialog.SetProject(Project.get());
        if (dialog.exec() == QDialog::Accepted)
            ActionFtpUpload->setEnabled(ProjectFtpInUse());
    });
}

void TFormMain::ConfigReviewHtml(TReviewType::TType type)
{
    Guarded([&] {
        // The dialog starts from this type's current page count and HTML settings.
        TFormConfigReviewHtml dialog(this, Project->GetReviewCount(type), Project->GetReviewHtml(type), type, *FPrompt);
        if (dialog.exec() != QDialog::Accepted)
            return;
        // Both settings are written only on OK; a cancelled dialog changes neither.
        Project->SetReviewHtml(type, dialog.GetReviewHtml());
        Project->SetReviewCount(type, dialog.GetCount());
    });
}

void TFormMain::ActionConfigReviewHtmlShopExecute()
{
    ConfigReviewHtml(TReviewType::Shop);
}

void TFormMain::ActionConfigReviewHtmlProductExecute()
{
    ConfigReviewHtml(TReviewType::Product);
}

void TFormMain::ActionConfigProxyServerExecute()
{
    Guarded([this] {
        // The dialog gets the address of the project's proxy settings; on OK, the config it
        // returns is copied into the project.
        TFormConfigProxyServer dialog(this, &Project->ProxyServerConfig, *FPrompt);
        if (dialog.exec() == QDialog::Accepted)
            Project->ProxyServerConfig = *dialog.GetConfig();
    });
}

void TFormMain::ActionFileMakeAutoExecBatchFileExecute()
{
    Guarded([this] {
        TFormMakeAutoExecBatchFile dialog(this, *FPrompt);
        // The dialog starts with the current project file, which is empty for a project that has
        // not been saved.
        dialog.SetProjectFile(ProjectFileName);
        dialog.exec();
    });
}

void TFormMain::ActionHelpVersionExecute()
{
    Guarded([this] {
        TFormAboutBox dialog(this);
        dialog.exec();
    });
}

void TFormMain::ActionExportSelectedReviewExecute()
{
    Guarded([this] {
        TFormExportSelectedReview dialog(this, GetReviewCount(), *FPrompt);
        // Every review the grid holds, also those its rating filter hides.
        if (const auto *shop = dynamic_cast<const TGridShopReviews *>(CurrentGrid)) {
            // The grid's type decides the kind of review; the reviews are copied into a vector
            // that the dialog keeps.
            dialog.SetShopReviews(std::vector<TShopReview>(shop->Reviews().begin(), shop->Reviews().end()));
        } else if (const auto *product = dynamic_cast<const TGridProductReviews *>(CurrentGrid)) {
            dialog.SetProductReviews(std::vector<TProductReview>(product->Reviews().begin(), product->Reviews().end()));
        } else {
            // A grid that holds neither shop nor product reviews opens no dialog.
            return;
        }
        // The pages use the templates of the review type now chosen in the window.
        dialog.SetTemplates(Project->GetReviewHtml(GetReviewType()).Templates);
        dialog.exec();
    });
}
