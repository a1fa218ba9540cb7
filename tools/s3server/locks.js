'use strict';
// The holds the store's steps take beyond one object's: an upload's parts, its Complete and its
// abort one at a time (Serial), and a bucket's delete alone while the writes into it go on together
// (Gate). A request made to wait says so to a test holding another (pause.js).

const { reached } = require('./pause');

// Runs the steps queued under one name one after another, in the order they came.
class Serial {
  constructor() {
    this.ends = new Map();  // name -> the end of the steps queued under it
  }

  async run(name, work) {
    const before = this.ends.get(name);
    if (before) reached('waiting');
    const run = (before || Promise.resolve()).then(work, work);
    const settled = run.catch(() => {});
    this.ends.set(name, settled);
    try {
      return await run;
    } finally {
      if (this.ends.get(name) === settled) this.ends.delete(name);
    }
  }
}

// Shared steps under one name run together, an exclusive one alone; each waits for those that came
// before it and could not run beside it, so no exclusive step waits for good behind a stream of
// shared ones.
class Gate {
  constructor() {
    this.states = new Map();  // name -> { shared: running count, exclusive: running, queue: [{ exclusive, go }] }
  }

  shared(name, work) {
    return this.hold(name, false, work);
  }

  exclusive(name, work) {
    return this.hold(name, true, work);
  }

  async hold(name, exclusive, work) {
    let state = this.states.get(name);
    if (!state) {
      state = { shared: 0, exclusive: false, queue: [] };
      this.states.set(name, state);
    }
    if (state.queue.length || state.exclusive || (exclusive && state.shared)) {
      reached('waiting');
      await new Promise(go => state.queue.push({ exclusive, go }));
    } else if (exclusive) {
      state.exclusive = true;
    } else {
      state.shared++;
    }
    try {
      return await work();
    } finally {
      if (exclusive) state.exclusive = false;
      else state.shared--;
      this.admit(name, state);
    }
  }

  // Lets the waiting steps in, in their order, as far as they can run beside those running.
  admit(name, state) {
    while (state.queue.length && !state.exclusive) {
      const next = state.queue[0];
      if (next.exclusive && state.shared) break;
      state.queue.shift();
      if (next.exclusive) state.exclusive = true;
      else state.shared++;
      next.go();
    }
    if (!state.queue.length && !state.exclusive && !state.shared) this.states.delete(name);
  }
}

module.exports = { Serial, Gate };
