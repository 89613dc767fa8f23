// Answers the modal dialogs and message boxes that a test's actions bring
// up, in order, through their real widgets.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>

class ModalScript {
 public:
  using Step = std::function<void(QWidget*)>;

  ModalScript() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start();
  }
  ~ModalScript() { EXPECT_TRUE(steps_.empty()) << steps_.size() << " dialog(s) never came"; }

  ModalScript& Then(Step step) {
    steps_.push_back(std::move(step));
    return *this;
  }

  // Steps for file dialogs: type a name and accept, or cancel.
  static Step Type(const QString& name) {
    return [name](QWidget* w) {
      auto* dialog = qobject_cast<QFileDialog*>(w);
      ASSERT_NE(dialog, nullptr) << "expected a file dialog";
      auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      edit->setText(name);
      QTest::keyClick(edit, Qt::Key_Return);
    };
  }
  static Step Cancel() {
    return [](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); };
  }
  // A step for message boxes: keeps its text and icon, presses `button`.
  static Step Press(QMessageBox::StandardButton button, QString* text = nullptr,
                    QMessageBox::Icon* icon = nullptr) {
    return [=](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      ASSERT_NE(box, nullptr) << "expected a message box";
      if (text) *text = box->text();
      if (icon) *icon = box->icon();
      box->button(button)->click();
    };
  }

 private:
  void Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == last_ || steps_.empty()) return;
    last_ = modal;
    Step step = std::move(steps_.front());
    steps_.pop_front();
    // Run outside this timer, which must keep polling in nested dialogs.
    QTimer::singleShot(0, modal, [step, target = QPointer<QWidget>(modal)] {
      if (target) step(target);
    });
  }

  std::deque<Step> steps_;
  QTimer timer_;
  QPointer<QWidget> last_;
};
