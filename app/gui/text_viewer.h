#pragma once

// The help and terms-of-use windows: a carried RTF text shown read-only, with
// its headings, emphasis, colours and indents, and a Close button.

#include <QDialog>
#include <string>
#include <string_view>

class QTextBrowser;

namespace kelo {

class TXTextViewer : public QDialog {
 public:
  TXTextViewer(const std::string& caption, std::string_view rtf, QWidget* parent = nullptr);

  QTextBrowser* Browser() const { return m_browser; }

 private:
  QTextBrowser* m_browser;
};

inline constexpr const char* kHelpCaption = "Help";
inline constexpr const char* kTermsCaption = "Terms of Use";

}  // namespace kelo
