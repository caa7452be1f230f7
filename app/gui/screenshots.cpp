/*
 * Walks through the program's windows on a timer and saves a PNG grab of each into a folder.
 * StartScreenshots queues nested single-shot timers on the window, each waiting kSettleMs before
 * its grabs. The first timer saves the start panel and opens the project, the second saves the
 * image list and shows the information dialog. The third saves that dialog, the colours dialog,
 * the mosaic dialog, the editor and its preview, the help viewer and one frame of a build, then
 * closes the window.
 */
#include "app/gui/screenshots.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <cstdio>

#include "app/gui/image_editor.h"
#include "app/gui/image_preview.h"
#include "app/gui/info_dialog.h"
#include "app/gui/main_window.h"
#include "app/gui/mosaic_dialog.h"
#include "app/gui/text_viewer.h"
#include "canvas_qt/qt_canvas.h"

namespace kelo {

namespace {

// This is the wait before each timed step, so layout and painting can finish before the grab.
constexpr int kSettleMs = 400;

void save(QWidget& widget, const std::string& folder, const char* name) {
  // Pending events are handled first so the grab shows the widget's current state.
  QApplication::processEvents();
  const QString path = QDir(QString::fromStdString(folder)).filePath(name);
  // A failed write is reported on stderr but does not stop the run.
  if (!widget.grab().save(path, "PNG")) std::fprintf(stderr, "kelopub: cannot write %s\n", qPrintable(path));
}

// A screenshot run asks nothing: no file is chosen and no dialog runs.
const TXGuiServices& quiet() {
  // Because this is a function-local static, the reference handed to each dialog stays valid for
  // the whole run.
  static const TXGuiServices services;
  return services;
}

}  // namespace

void StartScreenshots(TXPrsKeloWizardFr& window, TXAppSession& session, const std::string& folder,
                      const std::string& project) {
  QDir().mkpath(QString::fromStdString(folder));
  // The folder and project are copied into the lambda because the caller's strings may be gone
  // when the timer fires. The window and session are captured by reference and must outlive the
  // run.
  QTimer::singleShot(kSettleMs, &window, [&window, &session, folder, project] {
    save(window, folder, "main.png");
    // When there is no project or it fails to open, the run ends after main.png alone.
    if (project.empty() || !window.OpenProjectCommand(project)) {
      std::fprintf(stderr, "kelopub: the screenshots need a project that opens\n");
      window.close();
      return;
    }
    QTimer::singleShot(kSettleMs, &window, [&window, &session, folder] {
      save(window, folder, "image-list.png");
      auto* dialog = new TXImageInfoDialog(session, quiet(), -1, &window);
      // The dialog deletes itself when the last step closes it.
      dialog->setAttribute(Qt::WA_DeleteOnClose);
      dialog->show();
      QTimer::singleShot(kSettleMs, &window, [&window, &session, dialog, folder] {
        save(*dialog, folder, "information.png");
        TXCalendarColorsDialog& colours = dialog->ColorsDialog();
        TXCalendarColors defaults;
        defaults.SetDefaults();
        // The colours dialog is set up with default colours, so this shot does not depend on the
        // project's colours.
        colours.Setup(defaults, defaults, false);
        colours.show();
        QApplication::processEvents();
        save(colours, folder, "colours.png");
        colours.hide();
        dialog->close();
        {
          // Each block destroys its window right after that window's grab.
          TXQtCanvasFactory canvases;
          TXMosaicDialog mosaic(session, canvases, quiet(), &window);
          mosaic.show();
          QApplication::processEvents();
          save(mosaic, folder, "mosaic.png");
        }
        {
          // The editor on the first picture, then its full-screen preview.
          static TXGuiServices quietEditor;
          TXEditImageFr editor(session, quietEditor, &window);
          editor.Setup(0);
          editor.show();
          editor.WaitIdle();
          save(editor, folder, "editor.png");
          editor.SetLook(plPremium);
          editor.ShowFullScreen();
          editor.WaitIdle();
          save(editor.PreviewWindow(), folder, "preview.png");
          editor.PreviewWindow().close();
        }
        {
          const auto bytes = session.Modules().UniQ.HelpStream.Data().Bytes();
          TXTextViewer help(kHelpCaption, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                            &window);
          help.show();
          QApplication::processEvents();
          save(help, folder, "help.png");
        }
        bool saved = false;
        // onBuilding can be called many times during a build. The mutable lambda keeps its own
        // `saved` flag, so only the first call saves build.png.
        window.onBuilding = [&window, folder, saved]() mutable {
          if (saved) return;
          saved = true;
          save(window, folder, "build.png");
        };
        const std::string installer = QDir(QString::fromStdString(folder)).filePath("build-demo.exe").toStdString();
        // Any installer left from an earlier run is removed before building.
        QFile::remove(QString::fromStdString(installer));
        // Because the output path is given, the build skips the save dialog.
        window.BuildCommand(TXEdition::Premium, installer);
        window.close();
      });
    });
  });
}

}  // namespace kelo
