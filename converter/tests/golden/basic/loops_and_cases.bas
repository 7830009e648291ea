* Loops of every kind, CASE blocks and EXIT
   I = 0
   LOOP
      I = I + 1
   UNTIL I > 10 DO
      CRT I:
   REPEAT
   LOOP WHILE READNEXT ID DO
      IF ID = '' THEN EXIT
   REPEAT
   FOR J = 1 TO 10 UNTIL DONE
      IF J = 5 THEN DONE = TRUE
   NEXT J
   FOR K = 10 TO 100 STEP 10 WHILE K # LIMIT
      FOR L = 1 TO 3
         CRT K, L
      NEXT L
   NEXT K
   FOR M = 1 TO 5
      IF M = 2 THEN EXIT
   NEXT M
   BEGIN CASE
      CASE CODE = 'A'
         CRT 'first'
      CASE CODE = 'B' OR CODE = 'C'
         CRT 'second'
      CASE 1
         CRT 'other'
   END CASE
   LOOP
      WHILE MORE DO
      MORE = FALSE
   REPEAT
   LOOP UNTIL DONE.ALL DO REPEAT
   LOOP
      READNEXT ID ELSE DONE = TRUE
      FOR N = 1 TO 3
         WHILE N < LIMIT
      NEXT N
   UNTIL DONE REPEAT
   LOOP
      I = I - 1
      UNTIL I = 0
   REPEAT
   LOOP
   WHILE I < 5 DO I = I + 1 REPEAT
   FOR P = 1 TO 3
      LOOP
         READNEXT ID ELSE EXIT
      REPEAT
      IF P = 2 THEN EXIT
   NEXT P
   LOOP N += 1 WHILE N < 5 DO
      CRT N
   REPEAT
   ON CHOICE GOSUB 10, 20.5
   IF DONE AND
      MORE THEN
      CRT 'both' :
      CRT "-"
   END
   IF DONE.ALL OR ~
      (DONE AND MORE)
   THEN CRT 'either' ELSE CRT 'neither'
   CALL REPORT.LINE(CODE,
      LIMIT, TOTAL)   ;* one call over two lines
   PRINT CODE,
   PRINT LIMIT
   IF DONE THEN
      CRT 'done'
   END ELSE CRT 'not yet'
END
