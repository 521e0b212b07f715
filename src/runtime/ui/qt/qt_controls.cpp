/*
 * Builds the table, combo and check box widgets and feeds the table from callbacks. The model
 * holds its own copy of the columns and the last row count it was given, but no cell text: data()
 * calls back for a cell each time the view wants its text. The row count moves only in reload(),
 * so the view and the model agree on it between two reloads.
 */
#include "runtime/ui/qt/qt_controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QTableView>
#include <algorithm>

#include "runtime/text/cp1252.h"

namespace rt::ui::qt {

std::string cp1252_of(const QString& s) {
    // Converted one character at a time, so that one without a Windows-1252 form drops out alone
    // and the rest of the text is kept.
    std::string out;
    const std::u32string points = s.toStdU32String();
    for (char32_t cp : points) {
        const QString one = QString::fromUcs4(&cp, 1);
        if (auto b = text::from_utf8(one.toStdString())) out += *b;
    }
    return out;
}

RowModel::RowModel(const Control& c, Count count, Cell cell, QObject* parent)
    : QAbstractTableModel(parent),
      columns_(c.columns),
      count_(std::move(count)),
      cell_(std::move(cell)) {
    rows_ = count_();
}

int RowModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int RowModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

namespace {

Qt::Alignment cell_alignment(Align a) {
    switch (a) {
        case Align::Centre:
            return Qt::AlignHCenter | Qt::AlignVCenter;
        case Align::Right:
            return Qt::AlignRight | Qt::AlignVCenter;
        default:
            return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

}  // namespace

QVariant RowModel::data(const QModelIndex& index, int role) const {
    // Rows are checked against the count the view was told, not a fresh one from the core.
    if (!index.isValid() || index.row() >= rows_) return {};
    const auto column = static_cast<std::size_t>(index.column());
    if (role == Qt::DisplayRole) return qstr(cell_(index.row(), index.column()));
    if (role == Qt::TextAlignmentRole && column < columns_.size()) {
        return QVariant::fromValue(cell_alignment(columns_[column].align));
    }
    return {};
}

QVariant RowModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o != Qt::Horizontal || section < 0 ||
        static_cast<std::size_t>(section) >= columns_.size()) {
        return {};
    }
    const Column& c = columns_[static_cast<std::size_t>(section)];
    if (role == Qt::DisplayRole) return qstr(c.title);
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(cell_alignment(c.align));
    return {};
}

// A new count resets the model, which makes the view drop its selection and current row, so the
// caller has to set them again. With the same count only the cells are announced as changed and
// the selection stays. An empty list that stays empty announces nothing, as it has no first or
// last cell to name.
void RowModel::reload() {
    const int now = count_();
    if (now != rows_) {
        beginResetModel();
        rows_ = now;
        endResetModel();
    } else if (rows_ > 0) {
        emit dataChanged(index(0, 0), index(rows_ - 1, static_cast<int>(columns_.size()) - 1));
    }
}

QWidget* make_list(QWidget* parent, const Control& c, const DialogUnits& u) {
    auto* v = new QTableView(parent);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    v->setShowGrid(false);
    v->setWordWrap(false);
    // Tab leaves the table instead of going from cell to cell.
    v->setTabKeyNavigation(false);
    v->verticalHeader()->hide();
    // Every row as high as the others, so that none is measured: thousands cost nothing.
    v->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    v->verticalHeader()->setDefaultSectionSize(u.y(10));
    v->horizontalHeader()->setHighlightSections(false);
    v->horizontalHeader()->setSectionsClickable(false);
    v->horizontalHeader()->setStretchLastSection(true);
    v->horizontalHeader()->setMinimumSectionSize(8);
    v->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    (void)c;
    return v;
}

QWidget* make_combo(QWidget* parent, const Control& c) {
    auto* b = new QComboBox(parent);
    for (const std::string& choice : c.choices) b->addItem(qstr(choice));
    // Qt makes the first item added to an empty combo current; -1 takes that back, so nothing
    // looks chosen before a value is shown.
    b->setCurrentIndex(-1);
    b->setMaxVisibleItems(std::max(static_cast<int>(c.choices.size()), 1));
    return b;
}

QWidget* make_check(QWidget* parent, const Control& c) {
    return new QCheckBox(qstr(c.text), parent);
}

int visible_rows(const QTableView* view) {
    const int h = view->verticalHeader()->defaultSectionSize();
    if (h <= 0) return 1;
    // The division drops a row cut off at the bottom: 95 pixels with rows of 20 give 4.
    return std::max(view->viewport()->height() / h, 1);
}

}  // namespace rt::ui::qt
