#pragma once
// The location_time_matrix table: how long a lot travels from one location
// to another, drawn every time an equipment sends a lot on.
//
// Each row enters one ordered pair of locations, (A, B) apart from (B, A)
// and (A, A) allowed, with the variable of TRAVEL_TIME_DIST made from
// TRAVEL_TIME_IN_MINS in seconds (an empty cell is 0; "1" is uniform from 0
// to that time). A row naming a location the model does not have is dropped
// without a word. A pair is entered even when its cell names no distribution
// (lookups then find no travel time), and a second row for an entered pair,
// in any file of the table, is a data error that ends the run.
class ModelData;

class LocationTimeMatrixReader {
 public:
  static void Read(ModelData& model);
};
