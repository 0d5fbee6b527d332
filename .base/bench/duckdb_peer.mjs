// The cross-check written as DuckDB SQL, as a peer for bench/run: loads the lines, splits the
// link lists, and counts stations without a record (anti-join), links not answered (anti-join)
// and answers with another mark (self-join). It checks no fields and writes no error file;
// a link answered more than once counts each answer.
//   node bench/duckdb_peer.mjs DATAFILE
import { DuckDBInstance } from '@duckdb/node-api';

const file = process.argv[2].replaceAll("'", "''");
const instance = await DuckDBInstance.create(':memory:');
const db = await instance.connect();
const marks = "('!', '#', '$', '%', '&', '@')";
await db.run(`CREATE TABLE lines AS SELECT line FROM read_csv('${file}',
  columns = {'line': 'VARCHAR'}, delim = '\\x01', quote = '', escape = '', header = false,
  new_line = '\\r\\n')`);
await db.run(`CREATE TABLE stations AS
  SELECT upper(trim(split_part(line, ',', 1))) AS call,
         regexp_extract(line, '\\(([^)]*)\\)', 1) AS list
  FROM lines WHERE NOT starts_with(ltrim(line), '#')`);
await db.run(`CREATE TABLE links AS
  SELECT call AS p,
         CASE WHEN right(e, 1) IN ${marks} THEN upper(rtrim(left(e, length(e) - 1))) ELSE upper(e) END AS t,
         CASE WHEN right(e, 1) IN ${marks} THEN right(e, 1) ELSE ' ' END AS mark
  FROM (SELECT call, trim(unnest(string_split(list, ','))) AS e FROM stations) WHERE e <> ''`);
const reader = await db.runAndReadAll(`SELECT
  (SELECT count(DISTINCT t) FROM links ANTI JOIN stations ON links.t = stations.call),
  (SELECT count(*) FROM links a SEMI JOIN stations s ON a.t = s.call
     ANTI JOIN links b ON b.p = a.t AND b.t = a.p),
  (SELECT count(*) FROM links a JOIN links b ON b.p = a.t AND b.t = a.p WHERE a.mark <> b.mark)`);
const [noEntry, notAnswered, otherMark] = reader.getRows()[0];
console.log(`no entry ${noEntry}, not answered ${notAnswered}, other mark ${otherMark}`);
