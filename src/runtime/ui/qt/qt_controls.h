#pragma once
// The Qt widgets of lists, combos and check boxes, and the model that shows a list's rows: it
// asks the core for the cells of the rows the view paints, nothing more.

#include <QAbstractTableModel>
#include <QString>
#include <QWidget>
#include <functional>
#include <string>

#include "runtime/ui/qt/qt_widgets.h"
#include "runtime/ui/window_def.h"

class QTableView;

namespace rt::ui::qt {

// A QString as Windows-1252: the characters it has no form for are left out.
std::string cp1252_of(const QString& s);

class RowModel final : public QAbstractTableModel {
public:
    using Count = std::function<int()>;
    using Cell = std::function<std::string(int row, int column)>;
    RowModel(const Control& c, Count count, Cell cell, QObject* parent);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    // The rows have changed: the view asks again for what it shows.
    void reload();

private:
    std::vector<Column> columns_;
    Count count_;
    Cell cell_;
    int rows_ = 0;
};

// A report-style table: a heading per column (widths in dialog units), whole rows selected one
// at a time, no editing; scrolled a row at a time, as the core counts its pages.
QWidget* make_list(QWidget* parent, const Control& c, const DialogUnits& u);
QWidget* make_combo(QWidget* parent, const Control& c);
QWidget* make_check(QWidget* parent, const Control& c);

// How many rows the table shows whole at once (at least one).
int visible_rows(const QTableView* view);

}  // namespace rt::ui::qt
