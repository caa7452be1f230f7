/*
 * Edits one set of calendar colours. Each colour row has a swatch button and a radio button, and
 * all radios sit in one exclusive group. A single embedded QColorDialog edits whichever row is
 * checked: selecting a row copies its colour into the picker, and a picker change writes the
 * colour back into that row and repaints its swatch. m_refreshing breaks the loop between these
 * two directions. Setup loads the edited and default sets, Open replaces the edited set from a
 * file, and Save writes either the edited or the default set.
 */
#include "app/gui/colors_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/commands/project_commands.h"

namespace kelo {

namespace {

// One colour row: its index into TXCalendarColors, its radio caption, and its grid cell. Grid rows
// 0, 3 and 7 are left free for the section headings.
struct Row {
  int index;
  const char* caption;
  int gridRow;
  int gridColumn;
};

// The rows as they are laid out: background, text and other colours, two to a line.
constexpr Row kRows[] = {
    {TXCalendarColors::ciBg, "Work Days", 1, 0},          {TXCalendarColors::ciSaturdayBg, "Saturday", 1, 1},
    {TXCalendarColors::ciHolidayBg, "Holiday", 2, 0},     {TXCalendarColors::ciSundayBg, "Sunday", 2, 1},
    {TXCalendarColors::ciDay, "Work Days", 4, 0},         {TXCalendarColors::ciSaturday, "Saturday", 4, 1},
    {TXCalendarColors::ciHoliday, "Holiday", 5, 0},       {TXCalendarColors::ciSunday, "Sunday", 5, 1},
    {TXCalendarColors::ciToday, "Today", 6, 0},           {TXCalendarColors::ciDayShadow, "Shadow", 8, 0},
    {TXCalendarColors::ciGrid, "Grid", 8, 1},
};

}  // namespace

QColor TXCalendarColorsDialog::ToQColor(TXColor color) {
  const auto c = static_cast<uint32_t>(color);
  // TXColor is read as 0x00BBGGRR, with red in the low byte and blue in bits 16 to 23. kNoColor,
  // or any value whose top byte is not zero, shows as mid-grey.
  if (color == kNoColor || (c >> 24) != 0) return QColor(0x80, 0x80, 0x80);
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

TXColor TXCalendarColorsDialog::FromQColor(const QColor& color) {
  // The inverse of ToQColor for plain colours: QColor(255, 128, 0) becomes 0x000080FF. Alpha is
  // dropped and the top byte is always zero.
  return static_cast<TXColor>(static_cast<uint32_t>(color.red()) | static_cast<uint32_t>(color.green()) << 8 |
                              static_cast<uint32_t>(color.blue()) << 16);
}

TXCalendarColorsDialog::TXCalendarColorsDialog(const TXGuiServices& services, bool defaultBox, bool allowFiles,
                                               QWidget* parent)
    : QDialog(parent), m_services(services) {
  setWindowTitle("Calendar Colors");
  auto* group = new QGroupBox;
  auto* grid = new QGridLayout(group);
  m_default = new QCheckBox("Use default colors");
  m_default->setVisible(defaultBox);
  grid->addWidget(new QLabel("<b>Background Colors</b>"), 0, 0, 1, 2);
  grid->addWidget(new QLabel("<b>Text Colors</b>"), 3, 0, 1, 2);
  grid->addWidget(new QLabel("<b>Other Colors</b>"), 7, 0, 1, 2);
  // The radio buttons sit in cells of their own: one group makes them exclusive.
  auto* radios = new QButtonGroup(this);
  radios->setExclusive(true);
  // A row's index is used as its button id in the group and as its slot in m_swatches and m_rows.
  // Every index from 0 to kCount-1 must appear, because other methods dereference every slot.
  for (const Row& row : kRows) {
    auto* cell = new QWidget;
    auto* line = new QHBoxLayout(cell);
    line->setContentsMargins(0, 0, 0, 0);
    auto* swatch = new QToolButton;
    swatch->setFixedSize(16, 16);
    swatch->setAutoRaise(false);
    auto* radio = new QRadioButton(row.caption);
    radios->addButton(radio, row.index);
    line->addWidget(swatch);
    line->addWidget(radio, 1);
    grid->addWidget(cell, row.gridRow, row.gridColumn);
    m_swatches[static_cast<size_t>(row.index)] = swatch;
    m_rows[static_cast<size_t>(row.index)] = radio;
    connect(radio, &QRadioButton::toggled, this, [this, index = row.index](bool on) {
      if (on) SelectRow(index);
    });
    // A swatch click checks its row. It also calls SelectRow directly, because toggled does not
    // fire when the radio was already checked, and the picker must still be reloaded.
    connect(swatch, &QToolButton::clicked, this, [this, radio, index = row.index] {
      radio->setChecked(true);
      radio->setFocus();
      SelectRow(index);
    });
  }
  m_picker = new QColorDialog;
  // Made a plain child widget with no buttons and without the native dialog, so it can sit inside
  // this dialog's layout.
  m_picker->setWindowFlags(Qt::Widget);
  m_picker->setOptions(QColorDialog::NoButtons | QColorDialog::DontUseNativeDialog);
  connect(m_picker, &QColorDialog::currentColorChanged, this, [this](const QColor& c) {
    // Ignored while SelectRow or PickColor set the picker themselves, so loading a row's colour
    // into the picker never writes it back into the set.
    if (!m_refreshing) PickColor(c);
  });
  connect(m_default, &QCheckBox::toggled, this, [this](bool on) { SetUseDefault(on); });

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  if (allowFiles) {
    connect(buttons->addButton("Open", QDialogButtonBox::ActionRole), &QPushButton::clicked, this,
            [this] { OpenFile(); });
    connect(buttons->addButton("Save", QDialogButtonBox::ActionRole), &QPushButton::clicked, this,
            [this] { SaveFile(); });
  }
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_default);
  layout->addWidget(group);
  layout->addWidget(m_picker);
  layout->addWidget(buttons);
  // The background row starts checked, which runs SelectRow through toggled. Setup later loads the
  // real colours and refreshes.
  m_rows[TXCalendarColors::ciBg]->setChecked(true);
  // m_defaults holds the built-in defaults until Setup replaces them.
  m_defaults.SetDefaults();
}

void TXCalendarColorsDialog::Setup(const TXCalendarColors& colors, const TXCalendarColors& defaults, bool useDefault) {
  m_colors.AssignFrom(colors);
  m_defaults.AssignFrom(defaults);
  m_default->setChecked(useDefault);
  // Called even when setChecked did not change the box, because toggled fires only on a change and
  // the enabled state must still match the box.
  SetUseDefault(useDefault);
  Refresh();
}

bool TXCalendarColorsDialog::UseDefault() const { return m_default->isChecked(); }

int TXCalendarColorsDialog::SelectedRow() const {
  for (int i = 0; i < TXCalendarColors::kCount; ++i) {
    if (m_rows[static_cast<size_t>(i)]->isChecked()) return i;
  }
  // Falls back to the background row when no radio is checked.
  return TXCalendarColors::ciBg;
}

void TXCalendarColorsDialog::SelectRow(int index) {
  // Out-of-range indexes are ignored. Checking the radio re-enters SelectRow through toggled, and
  // that inner call only reloads the picker as well.
  if (index < 0 || index >= TXCalendarColors::kCount) return;
  if (!m_rows[static_cast<size_t>(index)]->isChecked()) m_rows[static_cast<size_t>(index)]->setChecked(true);
  m_refreshing = true;
  m_picker->setCurrentColor(ToQColor(m_colors.Color(index)));
  m_refreshing = false;
}

void TXCalendarColorsDialog::PickColor(const QColor& color) {
  const int index = SelectedRow();
  m_colors.SetColor(index, FromQColor(color));
  ShowSwatch(index);
  m_refreshing = true;
  // Writes back to the picker only when it differs, which happens when PickColor is called from
  // outside. m_refreshing keeps that write from echoing through currentColorChanged.
  if (m_picker->currentColor() != color) m_picker->setCurrentColor(color);
  m_refreshing = false;
}

QColor TXCalendarColorsDialog::PickerColor() const { return m_picker->currentColor(); }

void TXCalendarColorsDialog::SetUseDefault(bool use) {
  // Keeps the box in step when called from Setup or from outside. When the box itself toggled, the
  // states already match and nothing re-enters.
  if (m_default->isChecked() != use) m_default->setChecked(use);
  for (int i = 0; i < TXCalendarColors::kCount; ++i) {
    m_swatches[static_cast<size_t>(i)]->setEnabled(!use);
    m_rows[static_cast<size_t>(i)]->setEnabled(!use);
  }
  m_picker->setEnabled(!use);
}

void TXCalendarColorsDialog::ShowSwatch(int index) {
  const QColor c = ToQColor(m_colors.Color(index));
  // Painted through a style sheet with the colour's #rrggbb name, so a no-colour entry shows
  // ToQColor's grey.
  m_swatches[static_cast<size_t>(index)]->setStyleSheet(
      QString("QToolButton { background-color: %1; border: 1px solid #101010; }").arg(c.name()));
}

void TXCalendarColorsDialog::Refresh() {
  for (int i = 0; i < TXCalendarColors::kCount; ++i) ShowSwatch(i);
  // Reselecting the current row reloads the picker from the set just shown.
  SelectRow(SelectedRow());
}

bool TXCalendarColorsDialog::OpenFile() {
  const std::string file = m_services.ChooseFile({"Open Calendar Colors", kColorFilter, "dcl", false, false});
  // An empty name means the file dialog was cancelled.
  if (file.empty()) return false;
  // A file that cannot be read or holds something else changes nothing.
  if (!LoadColors(file, m_colors)) return false;
  Refresh();
  return true;
}

bool TXCalendarColorsDialog::SaveFile() {
  const std::string file = m_services.ChooseFile({"Save Calendar Colors", kColorFilter, "dcl", true, false});
  if (file.empty()) return false;
  // With "Use default colors" checked, the defaults are written instead of the edited set. ".dcl"
  // is added when the name has no extension, and a failure is reported through the prompt.
  TXCommandResult r = SaveColors(WithDefaultExt(file, "dcl"), UseDefault() ? m_defaults : m_colors);
  if (!r && m_services.prompt) m_services.prompt->Tell(TXMessageIcon::Error, r.error);
  return static_cast<bool>(r);
}

}  // namespace kelo
