#pragma once
// The index table page: writes the control workbook from the recognition
// text table, runs the index passes on it and hands its path to the main
// window, which gives it to the volume splitting page.
#include "functionobject.h"
#include "PageToken.h"
#include "hostvalue.h"

#include "IndexSheetForm.h"

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <variant>

namespace IndexSheet {

// The working-paper catalogue as the page holds it: nothing handed over
// yet, the catalogue as the host handed it, or its flattened texts.
using DraftTable = std::variant<std::monostate, plinth::Catalogue, QStringList>;

class OcrTable : public QWidget, public IndexSheetForm::Ui_OcrTable {
    Q_OBJECT
public:
    explicit OcrTable(QWidget* communication = nullptr, const plinth::Token& token = QString());
    ~OcrTable() override;

    // Replaced whole; an empty catalogue is a catalogue, not "nothing".
    void setDraftTable(const DraftTable& table);
    DraftTable draftTable() const;

    QWidget* communication = nullptr;  // the main window
    helmstead::PageToken token;        // checked at a start, handed to the run

signals:
    void TablePathSignal(const QString& path);

public slots:
    // Hands a written workbook's path to the main window.
    void TablePath(const QString& word);

private:
    mutable QMutex lock_;
    DraftTable draftTable_;
};

}  // namespace IndexSheet
