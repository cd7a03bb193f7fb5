-- One row per write transaction of a user's, stored with its work: a token the program makes
-- before the write is sent. When the reply to a COMMIT is lost, the program asks for its token
-- (never for a key built from the clock, which another workstation may take in the same second).
-- Rows older than a few days are cleared at login.
CREATE TABLE WriteToken (
  Token @TEXT NOT NULL PRIMARY KEY,
  Written @DATETIME NOT NULL
) @NOROWID;
CREATE INDEX ix_WriteToken_Written ON WriteToken (Written);
