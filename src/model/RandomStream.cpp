#include "model/RandomStream.h"

#include <stdexcept>
#include <utility>

#include "model/ModelData.h"
#include "model/ReaderUtil.h"

namespace {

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
    RandomEngine loaded(RandomEngine::NoState{});
    LoadState(loaded, *saved);
    engine_ = std::move(loaded);
    return true;
  }
  engine_ = RandomEngine(RandomEngine::NoState{});
  seed_ = seed;
  return false;
}

void RandomStream::LoadState(RandomEngine& engine, const std::string& text) {
  uint32_t words[kStateWords];
  size_t at = 0;
  for (uint32_t& word : words) {
    if (!NextWord(text, at, word)) throw std::invalid_argument("input stream corrupted");
  }
  engine.SetWords(words);
}

std::string RandomStream::SaveState(const RandomEngine& engine) {
  std::string text;
  const uint32_t* words = engine.Words();
  for (int i = 0; i < kStateWords; ++i) {
    if (i > 0) text += ' ';
    text += std::to_string(words[i]);
  }
  return text;
}
