#pragma once

// The "Calendar Colors" dialog: the eleven colours of a calendar in rows of a
// swatch and a radio button, one colour picker for the selected row, the
// "Use default colors" box, and Open and Save of ".dcl" colour files.

#include <QDialog>
#include <array>

#include "app/gui/gui_services.h"
#include "imaging/calendar_colors.h"

class QCheckBox;
class QColorDialog;
class QRadioButton;
class QToolButton;

namespace kelo {

class TXCalendarColorsDialog : public QDialog {
 public:
  TXCalendarColorsDialog(const TXGuiServices& services, bool defaultBox, bool allowFiles, QWidget* parent = nullptr);

  // The set shown and edited, and the set "Use default colors" offers.
  void Setup(const TXCalendarColors& colors, const TXCalendarColors& defaults, bool useDefault);
  const TXCalendarColors& Colors() const { return m_colors; }
  bool UseDefault() const;

  // The row whose colour the picker shows.
  void SelectRow(int index);
  int SelectedRow() const;
  // The picker's colour for the selected row.
  void PickColor(const QColor& color);
  QColor PickerColor() const;
  void SetUseDefault(bool use);
  // The Open and Save buttons, with the file from the services.
  bool OpenFile();
  bool SaveFile();

  static QColor ToQColor(TXColor color);
  static TXColor FromQColor(const QColor& color);

 private:
  void Refresh();
  void ShowSwatch(int index);

  const TXGuiServices& m_services;
  TXCalendarColors m_colors;
  TXCalendarColors m_defaults;
  QCheckBox* m_default;
  QColorDialog* m_picker;
  std::array<QToolButton*, TXCalendarColors::kCount> m_swatches{};
  std::array<QRadioButton*, TXCalendarColors::kCount> m_rows{};
  bool m_refreshing = false;
};

inline constexpr const char* kColorFilter = "Calendar Colors (*.dcl)|*.dcl";

}  // namespace kelo
