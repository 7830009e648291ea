// A JavaScript engine's clean state, for an engine that a session keeps from one program to
// the next: `mark` takes the state once the session's objects are in, `restore` brings it back
// when a program has ended, so that nothing of one program (its globals, what it changed of
// the language's own objects or added to them, the matches of its regular expressions) is seen
// by the next. Evaluated once, when the state is taken; the host keeps the object it gives,
// out of every program's reach.
//
// What a program can change is every object it can reach without making one: the global
// object and all it leads to. Built-in functions that are not constructors are frozen when the
// state is taken (a program cannot give `Math.max` a property of its own, nor rename it), which
// leaves a hundred objects to look at after each program rather than five hundred. The rest
// are described, and `restore` compares each object with its description and puts back what
// differs: its prototype, each property, and no other property.
//
// `restore` runs after a program that may have changed anything of the language, so it uses
// none of it: only functions taken before any program ran, and descriptions on no prototype.
// It answers false when the state cannot be had again, and the engine then goes: the program
// froze or sealed an object of the state, or made a property of one permanent; or it made a
// promise, whose reactions run later from the event loop, where the next program would meet
// them; or an object with accessors has been repaired so often that the engine would soon
// rebuild its layout, which it does by calling those accessors.
(function (global) {
  "use strict";
  var ownKeys = Reflect.ownKeys, describe = Reflect.getOwnPropertyDescriptor,
      define = Reflect.defineProperty, remove = Reflect.deleteProperty,
      prototypeOf = Reflect.getPrototypeOf, setPrototype = Reflect.setPrototypeOf,
      extensible = Reflect.isExtensible, construct = Reflect.construct, apply = Reflect.apply,
      freeze = Object.freeze, frozen = Object.isFrozen, create = Object.create,
      enumerableKeys = Object.keys,
      hasOwn = Object.prototype.hasOwnProperty, exec = RegExp.prototype.exec,
      matchesNothing = /(?:)/, functionPrototype = prototypeOf(Function),
      HOLDER = "__orvikHolder";
  // Changes of an object's layout the engine makes before it rebuilds the layout: an addition
  // and a removal are one each. Repairs are counted twice, for the program's change and ours,
  // and an engine goes well before the count.
  var MOST_REPAIRS = 160;

  // Promises. Every promise starts at the global Promise, which a program has no other way
  // to reach: it stands in for the language's own and notes that a program made one.
  var RealPromise = global.Promise, promisesMade = false;
  function Promise(executor) {
    promisesMade = true;
    // Without `new`, the language's own refuses, as it should.
    return new.target === undefined ? RealPromise(executor)
                                    : construct(RealPromise, [executor], new.target);
  }
  define(Promise, "prototype", {value: RealPromise.prototype, writable: false});
  define(RealPromise.prototype, "constructor", {value: Promise});
  ownKeys(RealPromise).forEach(function (key) {
    var d = describe(RealPromise, key);
    if (typeof d.value !== "function") return;
    var theirs = d.value;
    d.value = {
      [key](...args) {
        promisesMade = true;
        return apply(theirs, this, args);
      }
    }[key];
    define(d.value, "length", {value: theirs.length});
    define(Promise, key, d);
  });
  define(global, "Promise", {value: Promise});

  // What changes a property's kind or attributes, which a value does not show: a program that
  // calls one of these has every object of the state described again after it.
  var reflected = false;
  function noteReflection(holder, name) {
    var theirs = holder[name];
    var ours = {
      [name](...args) {
        reflected = true;
        return apply(theirs, this, args);
      }
    }[name];
    define(ours, "length", {value: theirs.length});
    define(holder, name, {value: ours});
  }

  // The state, one entry an object: the object, its prototype, its keys in their order, a
  // description of each key, its keys as a set, how many of its keys are enumerable strings,
  // and whether it has accessors.
  var objects = [], prototypes = [], keyLists = [], descriptionLists = [], keySets = [],
      enumerableCounts = [], accessors = [], repairs = [];

  function own(object, key) { return apply(hasOwn, object, [key]); }

  function plain(d) {
    var p = create(null);
    if (own(d, "get")) {
      p.get = d.get;
      p.set = d.set;
    } else {
      p.value = d.value;
      p.writable = d.writable;
    }
    p.enumerable = d.enumerable;
    p.configurable = d.configurable;
    return p;
  }

  function sameValue(a, b) { return a === b ? a !== 0 || 1 / a === 1 / b : a !== a && b !== b; }

  // Whether the description `d` the engine gives is `s`. `d` inherits from Object.prototype:
  // until that is clean again, only its own fields are read (`careful`), since what a program
  // put there could answer for the others; once it is, a field `d` lacks reads as undefined.
  function matches(d, s, careful) {
    if (d.enumerable !== s.enumerable || d.configurable !== s.configurable) return false;
    if ("get" in s) return (!careful || own(d, "get")) && d.get === s.get && d.set === s.set;
    return (!careful || own(d, "value")) && d.writable === s.writable && sameValue(d.value, s.value);
  }

  function mark() {
    ["defineProperty", "defineProperties", "freeze", "seal"].forEach(function (name) {
      noteReflection(Object, name);
    });
    noteReflection(Reflect, "defineProperty");
    ["__defineGetter__", "__defineSetter__"].forEach(function (name) {
      if (typeof Object.prototype[name] === "function") noteReflection(Object.prototype, name);
    });
    var seen = new Set();
    function record(o, keys, found) {
      var descriptions = [], set = create(null), hasAccessors = false;
      for (var k = 0; k < keys.length; ++k) {
        descriptions.push(plain(found[k]));
        set[keys[k]] = true;
        if (own(found[k], "get")) hasAccessors = true;
      }
      objects.push(o);
      prototypes.push(prototypeOf(o));
      keyLists.push(keys);
      descriptionLists.push(descriptions);
      keySets.push(set);
      enumerableCounts.push(enumerableKeys(o).length);
      accessors.push(hasAccessors);
      repairs.push(0);
    }
    function visit(o) {
      if (o === null || (typeof o !== "object" && typeof o !== "function")) return;
      // A function that is not a constructor is frozen, and what it leads to is as few
      // primitives: it is not looked up among the objects seen, a search that grows with them.
      var method = typeof o === "function" && o !== functionPrototype && !own(o, "prototype");
      if (method) {
        freeze(o);
      } else {
        if (seen.has(o)) return;
        seen.add(o);
      }
      // The session's objects are the engine's, not the language's: nothing of them is a
      // program's to change (see wrap).
      if (typeof o === "object" && o[HOLDER] !== undefined) return;
      var keys = ownKeys(o), found = [];
      for (var k = 0; k < keys.length; ++k) found.push(describe(o, keys[k]));
      if (!frozen(o)) record(o, keys, found);  // else nothing of it can change
      visit(prototypeOf(o));
      for (k = 0; k < found.length; ++k) {
        if (own(found[k], "get")) {
          visit(found[k].get);
          visit(found[k].set);
        } else {
          visit(found[k].value);
        }
      }
    }
    visit(Object.prototype);  // the first restored (see matches)
    visit(global);
    // Objects no property leads to, that programs meet all the same.
    visit(prototypeOf([][Symbol.iterator]()));
    visit(prototypeOf(""[Symbol.iterator]()));
    visit(prototypeOf(new Map()[Symbol.iterator]()));
    visit(prototypeOf(new Set()[Symbol.iterator]()));
    visit(prototypeOf(function* () {}));
    promisesMade = false;
    reflected = false;
  }

  // Whether object `i` is as it was, by what costs least to look at: its prototype, its keys
  // in their order, how many are enumerable, and the value of each data property with a
  // string key. What these do not show needs a reflection (noted) or a removal and a plain
  // assignment, which makes the key enumerable; accessors and symbol keys are few, and
  // described.
  function unchanged(i) {
    var o = objects[i], keys = keyLists[i], descriptions = descriptionLists[i];
    if (!extensible(o) || prototypeOf(o) !== prototypes[i]) return false;
    var now = ownKeys(o);
    if (now.length !== keys.length || enumerableKeys(o).length !== enumerableCounts[i]) return false;
    for (var k = 0; k < keys.length; ++k) {
      var key = keys[k], s = descriptions[k];
      if (now[k] !== key) return false;
      if (typeof key === "string" && !("get" in s)) {
        if (!sameValue(o[key], s.value)) return false;
      } else {
        var d = describe(o, key);
        if (d === undefined || !matches(d, s, false)) return false;
      }
    }
    return true;
  }

  // Puts back object `i`; false when it cannot be.
  function restoreObject(i, careful) {
    var o = objects[i], keys = keyLists[i], descriptions = descriptionLists[i], done = 0;
    if (!extensible(o)) return false;
    if (prototypeOf(o) !== prototypes[i] && !setPrototype(o, prototypes[i])) return false;
    var now = ownKeys(o), sameKeys = now.length === keys.length;
    for (var k = 0; k < keys.length; ++k) {
      var key = keys[k], d = describe(o, key);
      if (sameKeys && now[k] !== key) sameKeys = false;
      if (d !== undefined && matches(d, descriptions[k], careful)) continue;
      if (!define(o, key, descriptions[k])) return false;
      ++done;
    }
    if (!sameKeys) {
      var set = keySets[i];
      for (var j = 0; j < now.length; ++j) {
        if (set[now[j]] === true) continue;
        if (!remove(o, now[j])) return false;
        ++done;
      }
    }
    if (accessors[i] && (repairs[i] += 2 * done) > MOST_REPAIRS) return false;
    return true;
  }

  function restore() {
    if (promisesMade) return false;
    var reflecting = reflected;
    reflected = false;
    // Object.prototype first, looked at with care (see matches).
    for (var i = 0; i < objects.length; ++i) {
      if (!reflecting && i > 0 && unchanged(i)) continue;
      if (!restoreObject(i, i === 0)) return false;
    }
    if (reflecting) {
      // A program that reflects may have put accessors of its own on objects of the state,
      // which the engine calls when it rebuilds an object's layout, as a repair may make it:
      // what they did is looked for once everything is back.
      if (reflected || promisesMade) return false;
      for (i = 0; i < objects.length; ++i) {
        if (!unchanged(i)) return false;
      }
    }
    apply(exec, matchesNothing, [""]);  // RegExp.$1 and the like: the last program's matches
    return true;
  }

  return freeze({mark: mark, restore: restore});
})((function () { return this; })())
