#include "model/RandomStream.h"

#include <memory>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

#include "model/ModelData.h"
#include "model/ReaderUtil.h"

namespace {

// The standard library writes an engine as its state words, and some
// libraries add the position inside the state after them. The text handed to
// the engine must match its own form, so the form is learned once from a
// default engine.
bool EngineTextHasPosition() {
  static const bool has_position = [] {
    std::ostringstream out;
    out << std::mt19937();
    std::istringstream in(out.str());
    std::string token;
    int count = 0;
    while (in >> token) ++count;
    return count > RandomStream::kStateWords;
  }();
  return has_position;
}

// The next decimal number of at most 32 bits after white space, read as far
// as its digits go; false at the end of the text, at anything that does not
// start with a digit (a sign included: a negative word has no 32-bit
// meaning) and at an overflow.
bool NextWord(const std::string& text, size_t& at, uint32_t& word) {
  while (at < text.size() && IsSpace(text[at])) ++at;
  if (at == text.size() || text[at] < '0' || text[at] > '9') return false;
  uint64_t value = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
    value = value * 10 + static_cast<uint64_t>(text[at] - '0');
    if (value > 0xFFFFFFFFull) return false;
    ++at;
  }
  word = static_cast<uint32_t>(value);
  return true;
}

}  // namespace

bool RandomStream::Attach(ModelData& model, const std::string& scope, const std::string& name) {
  scope_ = scope;
  name_ = name;
  uint32_t seed = 0;
  if (const std::string* saved = model.ReserveRandomStream(scope, name, seed)) {
    auto loaded = std::make_unique<std::mt19937>();
    LoadState(*loaded, *saved);
    engine_ = std::move(loaded);
    return true;
  }
  engine_.reset();
  seed_ = seed;
  return false;
}

void RandomStream::LoadState(std::mt19937& engine, const std::string& text) {
  std::vector<uint32_t> words(kStateWords);
  size_t at = 0;
  for (uint32_t& word : words) {
    if (!NextWord(text, at, word)) throw std::invalid_argument("input stream corrupted");
  }
  std::ostringstream state;
  for (uint32_t word : words) state << word << ' ';
  // Position 624: the whole state has been used, so the next output twists.
  if (EngineTextHasPosition()) state << kStateWords;
  std::istringstream in(state.str());
  std::mt19937 loaded;
  in >> loaded;
  if (in.fail()) throw std::invalid_argument("input stream corrupted");
  engine = loaded;
}

std::string RandomStream::SaveState(const std::mt19937& engine) {
  std::ostringstream out;
  out << engine;
  std::istringstream in(out.str());
  std::string text;
  std::string token;
  for (int i = 0; i < kStateWords && in >> token; ++i) {
    if (i > 0) text += ' ';
    text += token;
  }
  return text;
}
