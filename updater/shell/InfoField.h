#pragma once
#include <QLineEdit>
#include <string>

// The label and value parts of a value field's text ("Your Device : " + model).
struct FieldParts {
  std::string label;
  std::string value;
};
FieldParts SplitFieldText(const std::string& text);
// "v01.23" -> " v1.23": the number between the first "v" and the first "." without leading zeros.
std::string RewriteFieldValue(const std::string& value);

// A read-only value field that paints its label in bold and its value behind it.
class CInfoField : public QLineEdit {
 public:
  CInfoField(int id, QWidget* parent);
  int Id() const { return id_; }
  void SetFieldText(const std::string& text);   // also applies the width rule

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QFont FieldFont(bool bold) const;
  int id_;
  FieldParts parts_;
};
