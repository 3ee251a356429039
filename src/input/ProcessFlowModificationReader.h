#pragma once
// The process_flow_modification table: periods in which a step of a route is
// in the flow or out of it. Each accepted row becomes a FlowModification that
// the store owns and the step files (Step::AddFlowModification), so that the
// equipment models pass over the step while Step::IsAvailableAt says no.
//
// FUNCTION 1 opens: the step is in the flow only inside such periods (before
// the first one it is not; once all have ended they no longer restrict it).
// Any other FUNCTION (empty reads as 0) closes: the step is out of the flow
// inside the period only. The record carries function code 1 or 0
// accordingly. An empty START_DATE is the run's start time, an empty END_DATE
// its end time; a date in another form than day/month/year
// hour:minute:second ends the run with the date parser's message. Periods
// whose end lies before their start are kept as they are.
//
// A row whose fab (empty: "DEFAULT_NO_VALUE", the default fab's name), route
// or step (FindStep; an empty SUB_STEP takes the head step's first route
// step) is unknown is dropped silently. All seven columns are mandatory. No
// warning file is written.
class ModelData;

class ProcessFlowModificationReader {
 public:
  static void Read(ModelData& model);
};
