#pragma once
// The sum and the sum of squares of samples whose count is kept by the
// holder: where several kinds of sample always come together (a completion
// gives one cycle, queue and process time), they share one count, and a
// record that many events write keeps fewer bytes than a SampleAggregate
// per kind. What the rows read is had as a SampleAggregate, so the mean and
// the spread come out exactly as from samples added one by one.
#include <cstdint>

#include "stats/SampleAggregate.h"

template <typename T>
struct SampleSums {
  using Sum = typename SampleAggregate<T>::Sum;
  using Squares = typename SampleAggregate<T>::Squares;

  void Add(T sample) {
    sum += static_cast<Sum>(sample);
    squares += static_cast<Squares>(sample) * static_cast<Squares>(sample);
  }
  // The figures of count samples whose largest was max (0 when not kept).
  SampleAggregate<T> With(int64_t count, T max = 0) const {
    return SampleAggregate<T>::FromFigures(count, sum, squares, max);
  }

  Sum sum = 0;
  Squares squares = 0;
};
