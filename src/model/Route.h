#pragma once
// The ordered steps a lot follows through one fab: one ROUTE of the process
// flow. The store files routes under their fab, then their name.
#include <string>

class Fab;

class Route {
 public:
  Route(std::string name, Fab* fab);

  const std::string& GetName() const { return name_; }
  Fab* GetFab() const { return fab_; }
  int GetId() const { return id_; }

  // Advances the Route id counter and returns the new value without
  // creating a record.
  static int NextId();

 private:
  std::string name_;
  Fab* fab_;
  int id_;
};
