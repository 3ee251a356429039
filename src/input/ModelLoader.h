#pragma once
// Fills the model store from a model folder: sets up the store's companion
// objects and calls every table reader once, in one fixed order, so that
// each reader finds the records it names already registered (groups before
// equipment, routes and steps before anything that names a step, and so on)
// and the option flags one reader sets are in place for the passes after it.
//
// The loader checks nothing itself: a reader that meets a fatal data problem
// prints its message and stops the run, and nothing after it is read. What a
// reader does when its table has no file is the reader's own business, so a
// folder that names only the eight mandatory tables loads with every optional
// part of the store empty. random_seeds is never read here: every random
// stream is seeded from the master engine.
//
// ModelData::Load is the store's own entry to this; it is defined with the
// readers (ModelLoader.cpp) because the store's library sits below them.
#include <string>

class ModelData;

class ModelLoader {
 public:
  // Meant to run once per process, on the store of ModelData::GetInstance
  // (tests reset the store in between).
  static void Load(ModelData& model, std::string folder);
};
