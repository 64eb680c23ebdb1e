// KModelIndex: names one cell of an item model.
#pragma once

class KItemModel;

// A row, a column, a pointer a model may attach (list models leave it null; not owned) and the model
// the index belongs to (not owned). The default index (0, 0, null, null) is the invalid index, which
// list models use as the parent of every row. A plain value.
class KModelIndex {
public:
    KModelIndex() = default;
    KModelIndex(int row, int column, void* pointer, KItemModel const* model)
        : m_row(row), m_column(column), m_pointer(pointer), m_model(model)
    {
    }

    // Row and column not negative and a model set.
    bool isValid() const { return m_row >= 0 && m_column >= 0 && m_model != nullptr; }

    int row() const { return m_row; }
    int column() const { return m_column; }
    void* pointer() const { return m_pointer; }
    KItemModel const* model() const { return m_model; }

    bool operator==(KModelIndex const& other) const = default;

private:
    int m_row = 0;
    int m_column = 0;
    void* m_pointer = nullptr;
    KItemModel const* m_model = nullptr;
};
