#pragma once
// Thrown by the factory state's reticle table when a reticle cannot be
// grabbed or released. The message line is printed before the throw; the
// exception carries the same text without the line end. Nothing in the
// reticle table has changed when it is thrown.
#include <stdexcept>
#include <string>

class ReticleError : public std::runtime_error {
 public:
  explicit ReticleError(const std::string& text) : std::runtime_error(text) {}
};
