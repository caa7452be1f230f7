#pragma once

// "Create Mosaic Illustration": the window that makes the promotional picture
// of the open project (app/commands/mosaic_command.h). Twelve thumbnails with
// radio buttons choose the main picture, three styles with their small
// pictures, "Drop Shadow", and the background (enabled only with the shadow).
// "Create & Save" asks for a file name (a PNG for the transparent background,
// a JPEG otherwise) and writes the picture; a failure is told through the
// session's prompt.

#include <QDialog>
#include <array>
#include <string>

#include "app/commands/session.h"
#include "app/gui/gui_services.h"
#include "page/canvas.h"

class QAbstractButton;
class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace kelo {

inline constexpr const char* kMosaicJpegFilter = "JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg";
inline constexpr const char* kMosaicPngFilter = "Portable Network Graphics (*.png)|*.png";

class TXMosaicDialog : public QDialog {
 public:
  static constexpr int kThumbnails = 12;

  // The output's name comes from the services' save question (PNG or JPEG
  // filter by the output); an empty answer cancels. The services must outlive
  // the window.
  TXMosaicDialog(TXAppSession& session, IXCanvasFactory& canvases, const TXGuiServices& services,
                 QWidget* parent = nullptr);

  // Shows the thumbnails of the first twelve records and selects the first.
  void Setup();
  // The record whose radio button is selected (0 when none is).
  int MainRecord() const;
  // What "Create & Save" does; false when nothing was written (cancelled or failed).
  bool CreateAndSave();

  QCheckBox* DropShadow() const { return m_shadow; }
  QRadioButton* StyleButton(int style) const { return m_styles[style]; }  // horizontal, vertical, mosaic only
  QRadioButton* PngButton() const { return m_png; }
  QRadioButton* JpgButton() const { return m_jpg; }
  QRadioButton* MainButton(int i) const { return m_mainButtons[i]; }
  QLabel* Thumbnail(int i) const { return m_thumbnails[i]; }
  QPushButton* CreateButton() const { return m_create; }

 private:
  std::string AskSaveName(bool png);

  TXAppSession& m_session;
  IXCanvasFactory& m_canvases;
  const TXGuiServices& m_services;
  std::array<QLabel*, kThumbnails> m_thumbnails{};
  std::array<QRadioButton*, kThumbnails> m_mainButtons{};
  std::array<QRadioButton*, 3> m_styles{};
  QCheckBox* m_shadow = nullptr;
  QRadioButton* m_png = nullptr;
  QRadioButton* m_jpg = nullptr;
  QPushButton* m_create = nullptr;
};

}  // namespace kelo
