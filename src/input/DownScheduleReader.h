#pragma once
// The down_schedule table: planned downs of an equipment or of one of its
// chambers. Each accepted row makes one ScheduledDown, kept alive by the
// store and listed by Equipment::AddScheduledDown (on the chamber only for
// cluster tools).
//
// A row is dropped without a message when its equipment, chamber or operator
// group names nothing, when its duration truncates below 1 second, or when
// it starts before the run's start (a down already running at the start is
// not restated; a snapshot writes running downs as starting at its instant).
// Empty dates: START_TIME is the run's start, SCHEDULED_START and
// LATEST_START are the row's start; a latest start before the start is raised
// to it. The delay-of-production variable (minutes) is made for every row
// that gets as far as its dates, also for one then dropped for its start.
// DOWN_TYPE keeps SD, ENG, UD and NST; any other text is SD.
class ModelData;

class DownScheduleReader {
 public:
  static void Read(ModelData& model);
};
