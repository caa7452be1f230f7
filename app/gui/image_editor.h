#pragma once

// "Image Settings" (TXEditImageFr): the window in which one calendar picture is
// set. It works on a copy of the picture record: "Load" imports a file with the
// settings' import options (and "Keep proportions (crop to fill)"), "Clear"
// empties it, the panel shows the picture with the lime 4:3 and fuchsia 16:9
// frames, the title edit names it, and the look selector chooses what "Show
// Full Screen" and "Export JPG" render. OK hands the copy back (Result).
//
// Threads: loading (import and the panel's picture) and rendering run on a
// worker thread, one job at a time, while the window keeps repainting; the
// wait cursor and a busy bar show meanwhile, and the buttons that would start
// another job or close the window wait for it. A job's result is taken on the
// window's thread, and only when it still belongs to the picture being edited.

#include <QDialog>
#include <QFutureWatcher>
#include <QImage>
#include <functional>
#include <string>

#include "app/commands/image_editing.h"
#include "app/commands/preview_command.h"
#include "app/gui/gui_services.h"
#include "canvas_qt/qt_canvas.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace kelo {

class TXFotoPubImagePreviewFrm;

// The picture panel: the picture fitted at the top-left with its two frames;
// a click asks for the full-screen preview.
class TXEditPicturePanel : public QWidget {
 public:
  explicit TXEditPicturePanel(QWidget* parent = nullptr);
  // `shown` is the picture to draw (possibly reduced); `size` its stored size.
  void SetPicture(const QImage& shown, TXSize size);
  TXPictureFrames Frames() const;
  std::function<void()> onClick;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QImage m_shown;
  TXSize m_size;
};

class TXEditImageFr : public QDialog {
 public:
  TXEditImageFr(TXAppSession& session, const TXGuiServices& services, QWidget* parent = nullptr);
  ~TXEditImageFr() override;

  // Edits a copy of picture `index` of the project (the empty slot included)
  // in the modal window; true when it closed with OK. Result then holds the
  // edited copy.
  bool Edit(int index);
  // Edit without running the window: the copy, the title and the picture.
  void Setup(int index);
  // The edited record with the title and a new thumbnail (see FinishEditedPicture).
  const TXFotoItem& Result();
  const TXFotoItem& Record() const { return m_record; }

  // "Load" with a chosen file; the window's answer comes when the job is done.
  void LoadFile(const std::string& file);
  void ChooseAndLoad();
  // "Clear": the picture and its thumbnail go.
  void ClearPicture();
  void SetLook(TXPreviewLook look);
  // "Show Full Screen": renders the chosen look and shows it; a failure shows
  // nothing and says so.
  void ShowFullScreen();
  // "Export JPG" into `file` (a JPEG of quality 90); a failure writes nothing
  // and says so.
  void ExportJpg(const std::string& file);
  void ChooseAndExport();
  // "About THIS image - Applies to PREMIUM Build Only!": the picture's own
  // information, kept in the edited copy (the project has it after OK).
  void AboutThisImage();

  // Whether a job runs; WaitIdle returns once it is done and its result taken.
  bool Busy() const { return m_busy; }
  void WaitIdle();

  // The screen the preview renders for (the primary screen by default) and
  // the day its calendar shows (0: today).
  std::function<TXSize(TXRect* workArea)> screen;
  void SetPreviewDate(int year, int month, int day);

  // The last rendered desktop; empty after a failed render.
  const TXBitmap& PreviewBitmap() const { return m_preview; }
  TXEditPicturePanel* Panel() const { return m_panel; }
  QGroupBox* ImageGroup() const { return m_imageGroup; }
  QLineEdit* TitleEdit() const { return m_title; }
  QCheckBox* KeepProportionsCheck() const { return m_keepProportions; }
  QComboBox* LookSelector() const { return m_look; }
  QPushButton* OkButton() const { return m_ok; }
  QPushButton* AboutButton() const { return m_about; }
  TXFotoPubImagePreviewFrm& PreviewWindow() const { return *m_previewWindow; }

 protected:
  void reject() override;

 private:
  // Runs `work` on a worker thread; what it answers runs on this thread.
  void RunJob(std::function<std::function<void()>()> work);
  void Finished();
  void SetBusy(bool busy);
  void UpdateButtons();
  void Refresh();
  void ShowPanelPicture();
  // Prepares a render of the chosen look; false (told) when it cannot be.
  bool PrepareRender(TXPreviewJob& job);

  TXAppSession& m_session;
  const TXGuiServices& m_services;
  TXQtCanvasFactory m_canvases;
  TXFotoItem m_record;
  int m_index = -1;
  unsigned m_generation = 0;  // the picture being edited; jobs of another are dropped
  TXBitmap m_preview;
  int m_year = 0, m_month = 0, m_day = 0;
  bool m_busy = false;
  QFutureWatcher<std::function<void()>> m_watcher;

  QLineEdit* m_title;
  QGroupBox* m_imageGroup;
  TXEditPicturePanel* m_panel;
  QCheckBox* m_keepProportions;
  QComboBox* m_look;
  QPushButton* m_load;
  QPushButton* m_clear;
  QPushButton* m_full;
  QPushButton* m_export;
  QPushButton* m_about;
  QPushButton* m_ok;
  QProgressBar* m_progress;
  TXFotoPubImagePreviewFrm* m_previewWindow;
};

inline constexpr const char* kExportJpgFilter = "JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg";
inline constexpr const char* kAboutThisImageText = "About THIS image - Applies to PREMIUM Build Only!";
inline constexpr const char* kKeepProportionsText = "Keep proportions (crop to fill)";

}  // namespace kelo
