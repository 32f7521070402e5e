#include "client/screen/TileCodings.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace screen {
namespace {

constexpr uint16_t kPlaceholder = 256;
constexpr uint16_t kFirstInner = 1000;

void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  out[at] = uint8_t(v), out[at + 1] = uint8_t(v >> 8), out[at + 2] = uint8_t(v >> 16),
  out[at + 3] = uint8_t(v >> 24);
}
uint32_t GetU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Bits most significant first into 32-bit words; the last word is
// left-aligned.
class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>& out) : m_out(out) {}
  void Put(uint64_t value, int count) {
    while (count > 0) {
      const int take = std::min(count, 32 - m_bits);
      const uint32_t chunk = uint32_t((value >> (count - take)) & ((uint64_t(1) << take) - 1));
      m_word = take == 32 ? chunk : (m_word << take) | chunk;
      m_bits += take;
      count -= take;
      if (m_bits == 32) flush();
    }
  }
  void Finish() {
    if (m_bits > 0) {
      m_word <<= 32 - m_bits;
      flush();
    }
  }

 private:
  void flush() {
    const size_t at = m_out.size();
    m_out.resize(at + 4);
    PutU32(m_out, at, m_word);
    m_word = 0;
    m_bits = 0;
  }
  std::vector<uint8_t>& m_out;
  uint32_t m_word = 0;
  int m_bits = 0;
};

class BitReader {
 public:
  explicit BitReader(std::span<const uint8_t> words) : m_data(words) {}
  // False once the words run out.
  bool Get(int count, uint32_t& value) {
    value = 0;
    for (int i = 0; i < count; ++i) {
      if (m_bit == 0) {
        if (m_at + 4 > m_data.size()) return false;
        m_word = GetU32(m_data.data() + m_at);
        m_at += 4;
        m_bit = 32;
      }
      --m_bit;
      value = value << 1 | ((m_word >> m_bit) & 1);
    }
    return true;
  }

 private:
  std::span<const uint8_t> m_data;
  size_t m_at = 0;
  uint32_t m_word = 0;
  int m_bit = 0;
};

struct Entry {
  uint16_t value;
  uint64_t count;
};

// Largest count first; the middle element is the pivot.
void SortByCount(std::vector<Entry>& e, int lo, int hi) {
  int i = lo, j = hi;
  const uint64_t pivot = e[(lo + hi) / 2].count;
  while (i <= j) {
    while (e[i].count > pivot) ++i;
    while (e[j].count < pivot) --j;
    if (i <= j) {
      std::swap(e[i], e[j]);
      ++i;
      --j;
    }
  }
  if (lo < j) SortByCount(e, lo, j);
  if (i < hi) SortByCount(e, i, hi);
}

struct Code {
  uint64_t bits = 0;
  int length = 0;
};

struct Tree {
  std::vector<uint16_t> table;  // triples
  std::array<Code, 257> codes{};
};

void Walk(const Tree& t, uint16_t node, uint64_t bits, int length, std::array<Code, 257>& codes) {
  if (node < kFirstInner) {
    codes[node] = {bits, length};
    return;
  }
  const size_t triple = size_t(node - kFirstInner) * 3;
  Walk(t, t.table[triple + 2], bits << 1 | 1, length + 1, codes);
  Walk(t, t.table[triple + 1], bits << 1, length + 1, codes);
}

Tree BuildTree(std::span<const uint8_t> data, std::array<uint64_t, 256>& counts) {
  counts.fill(0);
  for (uint8_t b : data) ++counts[b];
  std::vector<Entry> entries;
  for (int v = 0; v < 256; ++v)
    if (counts[v]) entries.push_back({uint16_t(v), counts[v]});
  if (entries.size() == 1) entries.push_back({kPlaceholder, 1});
  Tree t;
  uint16_t next = kFirstInner;
  while (entries.size() > 1) {
    SortByCount(entries, 0, int(entries.size()) - 1);
    Entry& a = entries[entries.size() - 2];
    const Entry b = entries.back();
    t.table.insert(t.table.end(), {next, a.value, b.value});
    a = {next, a.count + b.count};
    entries.pop_back();
    ++next;
  }
  if (!t.table.empty()) Walk(t, t.table[t.table.size() - 3], 0, 0, t.codes);
  return t;
}

}  // namespace

size_t HuffmanCodedSize(std::span<const uint8_t> data) {
  std::array<uint64_t, 256> counts;
  const Tree t = BuildTree(data, counts);
  uint64_t bits = 0;
  for (int v = 0; v < 256; ++v) bits += counts[v] * uint64_t(t.codes[v].length);
  return 6 + 2 * t.table.size() + 4 * size_t((bits + 31) / 32);
}

void HuffmanEncode(std::span<const uint8_t> data, std::vector<uint8_t>& out) {
  std::array<uint64_t, 256> counts;
  const Tree t = BuildTree(data, counts);
  out.assign(6 + 2 * t.table.size(), 0);
  PutU32(out, 0, uint32_t(data.size()));
  out[4] = uint8_t(t.table.size()), out[5] = uint8_t(t.table.size() >> 8);
  for (size_t i = 0; i < t.table.size(); ++i) {
    out[6 + 2 * i] = uint8_t(t.table[i]);
    out[7 + 2 * i] = uint8_t(t.table[i] >> 8);
  }
  BitWriter w(out);
  for (uint8_t b : data) w.Put(t.codes[b].bits, t.codes[b].length);
  w.Finish();
}

bool HuffmanDecode(std::span<const uint8_t> block, std::vector<uint8_t>& out, size_t limit) {
  out.clear();
  if (block.size() < 6) return false;
  const uint32_t n = GetU32(block.data());
  const size_t k = size_t(block[4]) | size_t(block[5]) << 8;
  if (n > limit || k % 3 != 0 || block.size() < 6 + 2 * k) return false;
  if (n == 0) return true;
  if (k == 0) return false;
  std::vector<uint16_t> table(k);
  for (size_t i = 0; i < k; ++i) table[i] = uint16_t(block[6 + 2 * i] | block[7 + 2 * i] << 8);
  // Inner ids find their triple by id; every child must be a byte or a
  // known inner node.
  const size_t triples = k / 3;
  std::vector<int32_t> tripleOf(triples, -1);
  for (size_t t = 0; t < triples; ++t) {
    const uint16_t id = table[3 * t];
    if (id < kFirstInner || size_t(id - kFirstInner) >= triples || tripleOf[id - kFirstInner] >= 0)
      return false;
    tripleOf[id - kFirstInner] = int32_t(t);
  }
  for (size_t t = 0; t < triples; ++t)
    for (int c = 1; c <= 2; ++c) {
      const uint16_t child = table[3 * t + c];
      if (child > kPlaceholder && (child < kFirstInner || size_t(child - kFirstInner) >= triples))
        return false;
    }
  const size_t root = size_t(tripleOf[table[k - 3] - kFirstInner]);
  out.reserve(n);
  BitReader bits(block.subspan(6 + 2 * k));
  size_t node = root;
  while (out.size() < n) {
    uint32_t bit = 0;
    if (!bits.Get(1, bit)) return false;
    const uint16_t child = table[3 * node + (bit ? 2 : 1)];
    if (child < kPlaceholder) {
      out.push_back(uint8_t(child));
      node = root;
    } else if (child == kPlaceholder) {
      return false;
    } else {
      node = size_t(tripleOf[child - kFirstInner]);
    }
  }
  return true;
}

void RunLengthEncode(std::span<const uint8_t> data, std::vector<uint8_t>& out) {
  out.assign(4, 0);
  PutU32(out, 0, uint32_t(data.size()));
  BitWriter w(out);
  for (size_t i = 0; i < data.size();) {
    size_t run = 1;
    while (run < 1023 && i + run < data.size() && data[i + run] == data[i]) ++run;
    if (run == 1)
      w.Put(0x100u | data[i], 9);
    else
      w.Put(uint64_t(run) << 8 | data[i], 19);
    i += run;
  }
  w.Finish();
}

bool RunLengthDecode(std::span<const uint8_t> block, std::vector<uint8_t>& out, size_t limit) {
  out.clear();
  if (block.size() < 4) return false;
  const uint32_t n = GetU32(block.data());
  if (n > limit) return false;
  out.reserve(n);
  BitReader bits(block.subspan(4));
  while (out.size() < n) {
    uint32_t literal = 0, value = 0;
    if (!bits.Get(1, literal)) return false;
    if (literal) {
      if (!bits.Get(8, value)) return false;
      out.push_back(uint8_t(value));
      continue;
    }
    if (!bits.Get(18, value)) return false;
    const size_t run = value >> 8;
    if (run == 0 || run > n - out.size()) return false;
    out.insert(out.end(), run, uint8_t(value));
  }
  return true;
}

}  // namespace screen
