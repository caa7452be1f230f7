#pragma once

// The image list: a wrapping grid of picture slots, one per picture of the
// open project and one empty slot at the end. Each slot shows the picture's
// name and thumbnail and three small buttons (move left, move right, delete)
// whose 12 x 12 glyphs are drawn here. A slot knows only its place in the
// list: after every change the list is built again from the project, so no
// slot outlives the picture it shows.

#include <QAbstractButton>
#include <QScrollArea>
#include <functional>
#include <vector>

#include "app/commands/session.h"
#include "app/gui/gui_services.h"

class QWidget;

namespace kelo {

enum class TXGlyph { Delete, Left, Right };
// The 12 x 12 glyph of a slot button, drawn in `color` on transparency.
QImage DrawGlyph(TXGlyph glyph, QColor color);

class TXFotoPubImageFrm;
class TXEditImageFr;

class TXFotoPubImagesFrm : public QScrollArea {
 public:
  TXFotoPubImagesFrm(TXAppSession& session, const TXGuiServices& services, QWidget* parent = nullptr);
  ~TXFotoPubImagesFrm() override;

  // Builds the slots again from the project's pictures.
  void Reload();
  // Frees every slot.
  void Clear();
  int SlotCount() const { return static_cast<int>(m_slots.size()); }
  TXFotoPubImageFrm* Slot(int index) const { return m_slots[static_cast<size_t>(index)]; }

  // The slot actions, as the slot buttons run them.
  void MoveLeft(int index);
  void MoveRight(int index);
  // Asks first; only "Yes" deletes.
  void Delete(int index);
  // A click on a slot: the empty slot loads pictures, a picture slot opens the
  // image editor ("Image Settings") on it.
  void Edit(int index);
  // The image editor, made on first use and kept.
  TXEditImageFr& Editor();

  // Heard before a slot opens (the main window's 12-image notice).
  std::function<void()> onLoad;
  // Heard after the pictures changed.
  std::function<void()> onChanged;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Arrange();
  void Tell(const std::string& text);

  TXAppSession& m_session;
  const TXGuiServices& m_services;
  QWidget* m_panel;
  std::vector<TXFotoPubImageFrm*> m_slots;
  TXEditImageFr* m_editor = nullptr;
};

// One slot, 192 x 168.
class TXFotoPubImageFrm : public QFrame {
 public:
  TXFotoPubImageFrm(TXFotoPubImagesFrm& list, int index, const std::string& name, const QImage& thumbnail,
                    bool canLeft, bool canRight, bool empty, QWidget* parent);
  bool IsEmptySlot() const { return m_empty; }
  QAbstractButton* LeftButton() const { return m_left; }
  QAbstractButton* RightButton() const { return m_right; }
  QAbstractButton* DeleteButton() const { return m_delete; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  TXFotoPubImagesFrm& m_list;
  int m_index;
  bool m_empty;
  QAbstractButton* m_left;
  QAbstractButton* m_right;
  QAbstractButton* m_delete;
};

inline constexpr const char* kDeleteImageText = "Delete this image from the project?";
inline constexpr const char* kClickToLoadText = "Click here to load image";

}  // namespace kelo
