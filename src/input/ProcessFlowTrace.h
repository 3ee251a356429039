#pragma once
// The process-flow trace: "debug_all_processflow_all.csv" in the model
// folder, written once at load, after the branch and alternative passes, when
// output switch 24 (TRACE_PROCESS_FLOW) is on or the model has no output
// switches. It lists, per route, every path a lot can take through the
// route's branch options and alternative steps, one line per step of a path
// whose equipment group is in the site list:
//
//   Route,ComboCount,StepCount,Step,SubStep,AlternativeNumber,Id,Recipe,
//   EquipmentGroup,SeqNumber,START_END
//
// ComboCount numbers the route's paths from 0 in the order they finish,
// StepCount the steps of a path from 0 (steps without a line count too).
//
// The walk starts at the route's entry step and follows the next-step links.
// A branch group step goes on at its first option's first step and keeps the
// path so far for each other option; a route step goes on at its first
// alternative step and keeps the path for each other one. A step replacing a
// group step is taken as it is: the first option's first route step stands in
// the path without its alternatives. When a path ends, the kept path whose
// entry step comes first on the route (position, then id) is resumed.
//
// Bounds: the links can loop (a NEXT_BRANCH_GROUP naming an earlier group),
// so a path ends at the first step it would take a second time; a path thus
// holds each step of the route at most once. At most one path is kept per
// entry step (a later one replaces it), and a finished path is written at
// once and dropped, so memory stays within (entry steps + 1) x route steps
// per route. Resuming the earliest entry first means that on a route whose
// links only lead forward each entry step is resumed once: one path, plus one
// for each other option and other alternative that the walks meet.
#include <map>
#include <string>

class ModelData;

class ProcessFlowTrace {
 public:
  // Equipment-group name -> START_END class (0, 1 or 2). A step whose group
  // is not listed gets no line.
  using SiteList = std::map<std::string, int>;

  // The site list of the fab the trace was made for. Empty: this model
  // names no such groups, and the file holds the header alone.
  static const SiteList& DefaultSites();

  // Writes the file (replacing it) when the switch allows; nothing else. No
  // failure of the writer stops the run: a file that cannot be opened is
  // skipped, a route without steps gives no path, and a step of a type that
  // the walk does not expand prints "Non Defined Step,<name>,<id>" and is
  // taken as it is.
  static void Write(const ModelData& model, const SiteList& sites = DefaultSites());
};
