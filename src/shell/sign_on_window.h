// The sign-on window shown while the program starts. It blocks nothing and
// goes at a click or key, or when the main window closes it.
#pragma once

#include <QImage>
#include <QWidget>
#include <filesystem>

namespace velmora {

class SignOnWindow final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 499;
    static constexpr int kHeight = 425;

    // Shows signon.bmp from the program directory when it is there.
    explicit SignOnWindow(const std::filesystem::path& programDirectory);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QImage image_;
};

}  // namespace velmora
