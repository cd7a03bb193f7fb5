#pragma once
// Storage for a great many small values that grows without moving what it holds: blocks of a
// fixed size, added as they fill. A doubling vector of a million rows' cells copies them all at
// each step and holds old and new meanwhile (and trimming it copies them once more), so a read of
// every row peaked at over twice what the rows take.
#include <QtGlobal>

#include <cstring>
#include <memory>
#include <vector>

template <class T, size_t PerBlock = 65536>
class Blocks {
public:
    void push_back(const T& value)
    {
        if (m_size == m_blocks.size() * PerBlock)
            m_blocks.emplace_back(new T[PerBlock]);
        m_blocks[m_size / PerBlock][m_size % PerBlock] = value;
        ++m_size;
    }
    const T& operator[](size_t i) const { return m_blocks[i / PerBlock][i % PerBlock]; }
    size_t size() const { return m_size; }
    size_t bytes() const { return m_blocks.size() * PerBlock * sizeof(T) + m_blocks.capacity() * sizeof(void*); }

private:
    std::vector<std::unique_ptr<T[]>> m_blocks;
    size_t m_size = 0;
};

// Texts' bytes, one after another in blocks; a text never straddles two blocks (one longer than a
// block is the caller's to keep otherwise).
class TextBlocks {
public:
    static constexpr qsizetype BlockBytes = qsizetype(1) << 20;

    // Keeps the bytes; where they are kept.
    quint64 append(const char* bytes, qsizetype length)
    {
        if (m_blocks.empty() || m_used + length > BlockBytes) {
            m_blocks.emplace_back(new char[BlockBytes]);
            m_used = 0;
        }
        const quint64 at = static_cast<quint64>(m_blocks.size() - 1) * BlockBytes + static_cast<quint64>(m_used);
        if (length > 0)
            std::memcpy(m_blocks.back().get() + m_used, bytes, static_cast<size_t>(length));
        m_used += length;
        return at;
    }
    const char* at(quint64 where) const
    {
        const size_t block = static_cast<size_t>(where / BlockBytes);
        return block < m_blocks.size() ? m_blocks[block].get() + where % BlockBytes : "";
    }
    size_t bytes() const { return m_blocks.size() * static_cast<size_t>(BlockBytes); }

private:
    std::vector<std::unique_ptr<char[]>> m_blocks;
    qsizetype m_used = 0;
};
